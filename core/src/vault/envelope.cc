/*
 * Reads and writes the sealed-vault envelope: a JSON object of exactly seven names whose salt, iv
 * and ciphertext are base64 text. writeEnvelope builds the text by hand in a fixed order.
 * parseEnvelope bounds the size, then reads only the top level with an in-place rapidjson reader.
 * If that reader refuses the text, parseEnvelope falls back to json::parse, which names errors or
 * rewrites text into a form the reader takes. It then checks fixed values, the set of names and
 * the base64 fields before decoding them. envelopeAad joins the fixed words and KDF settings into
 * the authenticated data.
 */
#include "folian/vault/envelope.h"

#include <rapidjson/reader.h>

#include <array>
#include <cstdint>
#include <cstdlib>

#include "folian/unicode.h"
#include "folian/vault/descriptor.h"

namespace folian::vault {
namespace {

using json::Value;

// The two fixed words at the head of the authenticated data: the same in
// every build, so any build opens what another sealed.
constexpr std::string_view kAadContext = "quarn-vault";
constexpr std::string_view kAadFormat = "envelope-1";

// The standard base64 alphabet; an index from 0 to 63 picks its character.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kAlphabet, built at compile time. Each alphabet byte maps to its index and every
// other byte, '=' included, maps to -1, so one lookup both decodes and rejects.
constexpr std::array<std::int8_t, 256> kDecodeTable = [] {
  std::array<std::int8_t, 256> t{};
  t.fill(-1);
  for (int i = 0; i < 64; ++i)
    t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}();

// One message covers several distinct structural failures in parseEnvelope.
OpError invalidVault() { return OpError::invalid("Invalid encrypted vault"); }

// One or more characters of the base64 alphabet, then at most two "=".
bool hasBase64Form(std::string_view s) {
  std::size_t end = s.size();
  // Strips at most two trailing '='. An empty string or one made only of padding leaves end at 0
  // and is refused. An '=' anywhere else maps to -1 below. The length is not checked here;
  // base64Decode checks it.
  for (int pad = 0; pad < 2 && end > 0 && s[end - 1] == '='; ++pad) --end;
  if (end == 0) return false;
  for (std::size_t i = 0; i < end; ++i)
    if (kDecodeTable[static_cast<unsigned char>(s[i])] < 0) return false;
  return true;
}

// The seven names, in their written order.
constexpr std::array<std::string_view, 7> kFieldNames = {
    "version", "app", "kdf", "iterations", "salt", "iv", "ciphertext"};

// What an envelope's text holds at its top level: whether it is an object,
// the last value of each of the seven names (strings and numbers as their
// text, in place in the text), and whether any other name occurs.
struct TopLevel {
  // text views into the reader's buffer, so a TopLevel is usable only while that buffer lives.
  struct Field {
    bool present = false;
    json::Kind kind = json::Kind::null;
    std::string_view text;
  };
  bool object = false;
  // Indexed in kFieldNames order.
  std::array<Field, 7> fields;
  // Set only by top-level names outside the seven; nested keys never set it.
  bool otherName = false;

  const Field& operator[](std::string_view name) const {
    for (std::size_t i = 0; i < kFieldNames.size(); ++i)
      if (kFieldNames[i] == name) return fields[i];
    return fields[0];  // never reached: only the seven names are asked for
  }
  // True only for a string equal to value. The in-place reader has already unescaped it, so an
  // escaped spelling of the same text also matches.
  bool isString(std::string_view name, std::string_view value) const {
    const Field& f = (*this)[name];
    return f.kind == json::Kind::string && f.text == value;
  }
  // Numbers read as json::parse reads them, so "1.0" and "1e0" are 1.
  bool isNumber(std::string_view name, double value) const {
    const Field& f = (*this)[name];
    // The copy gives strtod a terminated string; the view is bounded only by its length.
    return f.kind == json::Kind::number &&
           std::strtod(std::string(f.text).c_str(), nullptr) == value;
  }
};

// Reads a JSON text's top level in place (strings are decoded where they
// stand, so the ciphertext is never copied). Takes only text that json::parse
// takes alike: UTF-8 without NUL bytes, nested no deeper than json::parse
// allows, no lone surrogate (which rapidjson refuses and json::parse
// repairs); anything else is left to json::parse.
class TopLevelReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TopLevelReader> {
 public:
  // The same depth bound as json::parse's default limits, so both readers refuse the same nesting.
  static constexpr std::size_t kMaxDepth = json::ParseLimits{}.maxDepth;

  static std::optional<TopLevel> read(std::string& buffer) {
    // NUL bytes and invalid UTF-8 go to the json::parse fallback. The in-place stream would take a
    // NUL as the end of its input.
    if (buffer.find('\0') != std::string::npos || !unicode::isValidUtf8(buffer))
      return std::nullopt;
    TopLevel out;
    TopLevelReader handler(out);
    rapidjson::Reader reader;
    // In-place parsing writes decoded strings back into buffer, which is why read takes a mutable
    // string and why the caller must keep it alive.
    rapidjson::InsituStringStream in(buffer.data());
    // Iterative parsing avoids recursion on deep input. Numbers arrive as raw text, so isNumber
    // can read them the way json::parse does.
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag |
                                rapidjson::kParseNumbersAsStringsFlag;
    // A syntax error, or a handler returning false for excess depth, gives nullopt.
    if (reader.Parse<kFlags>(in, handler).IsError()) return std::nullopt;
    return out;
  }

  bool Null() { return value(json::Kind::null, {}); }
  bool Bool(bool) { return value(json::Kind::boolean, {}); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    return value(json::Kind::number, {s, n});
  }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    return value(json::Kind::string, {s, n});
  }
  // Only keys of the root object are kept; the next value at depth 1 is filed under the last one.
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    if (depth_ == 1) key_ = std::string_view(s, n);
    return true;
  }
  // At depth 0 the object only marks the document as an object, since value ignores depths other
  // than 1. The depth is checked after incrementing: with a limit of 2, a root holding an object
  // passes, and a third level returns false and stops the parse.
  bool StartObject() {
    if (depth_ == 0) out_.object = true;
    value(json::Kind::object, {});
    return ++depth_ <= kMaxDepth;
  }
  // Comma operator: the depth is decremented and true is always returned.
  bool EndObject(rapidjson::SizeType) { return --depth_, true; }
  bool StartArray() {
    value(json::Kind::array, {});
    return ++depth_ <= kMaxDepth;
  }
  bool EndArray(rapidjson::SizeType) { return --depth_, true; }

 private:
  explicit TopLevelReader(TopLevel& out) : out_(out) {}

  // Records only direct members of the root, so a bare scalar document leaves every field absent.
  // A repeated name overwrites its earlier entry.
  bool value(json::Kind kind, std::string_view text) {
    if (depth_ != 1) return true;
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
      if (kFieldNames[i] != key_) continue;
      out_.fields[i] = TopLevel::Field{true, kind, text};
      return true;
    }
    out_.otherName = true;
    return true;
  }

  TopLevel& out_;
  std::size_t depth_ = 0;
  std::string_view key_;
};

// Grows out once by ceil(n/3)*4 and writes in place. For example, 5 bytes take 8 characters: one
// full group of four, then two data bytes padded to three characters and one '='.
void appendBase64(std::string& out, std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::size_t start = out.size();
  out.resize(start + (n + 2) / 3 * 4);
  char* o = out.data() + start;
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    // Three bytes form 24 bits, written as four 6-bit indices from the top.
    std::uint32_t v = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8) | p[i + 2];
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = kAlphabet[v & 63];
  }
  // One leftover byte gives two characters and "=="; two give three characters and "=". Missing
  // bytes count as zero, so "f" becomes "Zg==".
  if (i < n) {
    std::uint32_t v = std::uint32_t{p[i]} << 16;
    if (i + 1 < n) v |= std::uint32_t{p[i + 1]} << 8;
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
    *o++ = '=';
  }
}

// Both key and value go through json::writeTo, so quotes or control characters in kind or salt
// text are escaped.
void appendString(std::string& out, std::string_view key, std::string_view text) {
  json::writeTo(Value(key), out);
  out += ':';
  json::writeTo(Value(text), out);
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
  std::string out;
  appendBase64(out, bytes);
  return out;
}

// Accepts only padded base64 whose length is a multiple of four. For example, "Zg==" has pad 2 and
// decodes to 4 / 4 * 3 - 2 = 1 byte. Empty text decodes to empty bytes.
Result<std::string> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return OpError::invalid("The text is not correctly encoded base64.");
  std::size_t pad = 0;
  if (!text.empty() && text.back() == '=')
    pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.resize(text.size() / 4 * 3 - pad);
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  char* o = out.data();
  // A padded final group is decoded on its own, so the loop sees only full groups.
  std::size_t full = text.size() - (pad ? 4 : 0);
  for (std::size_t i = 0; i < full; i += 4) {
    int a = kDecodeTable[in[i]], b = kDecodeTable[in[i + 1]], c = kDecodeTable[in[i + 2]],
        d = kDecodeTable[in[i + 3]];
    // Valid indices are 0 to 63, so the OR is negative exactly when some character is outside the
    // alphabet.
    if ((a | b | c | d) < 0) return OpError::invalid("The text is not correctly encoded base64.");
    std::uint32_t v = (static_cast<std::uint32_t>(a) << 18) |
                      (static_cast<std::uint32_t>(b) << 12) | (static_cast<std::uint32_t>(c) << 6) |
                      static_cast<std::uint32_t>(d);
    *o++ = static_cast<char>(v >> 16);
    *o++ = static_cast<char>((v >> 8) & 0xFF);
    *o++ = static_cast<char>(v & 0xFF);
  }
  if (pad) {
    std::size_t i = full;
    int a = kDecodeTable[in[i]], b = kDecodeTable[in[i + 1]];
    // With one '=' the third character carries data; with two it stands for zero and the '='
    // itself is not looked up.
    int c = pad == 1 ? kDecodeTable[in[i + 2]] : 0;
    if ((a | b | c) < 0) return OpError::invalid("The text is not correctly encoded base64.");
    std::uint32_t v = (static_cast<std::uint32_t>(a) << 18) |
                      (static_cast<std::uint32_t>(b) << 12) | (static_cast<std::uint32_t>(c) << 6);
    *o++ = static_cast<char>(v >> 16);
    if (pad == 1) *o++ = static_cast<char>((v >> 8) & 0xFF);
  }
  return out;
}

// Joins context, format, kind and KDF name, each followed by ':', then the iteration count, ':'
// and the salt text. The salt is bound as its base64 text, not as its decoded bytes.
std::string envelopeAad(std::string_view kind, std::string_view saltText) {
  std::string out;
  out.reserve(64 + kind.size() + saltText.size());
  for (std::string_view part : {kAadContext, kAadFormat, kind, kKdfName}) {
    out += part;
    out += ':';
  }
  out += std::to_string(kIterations);
  out += ':';
  out += saltText;
  return out;
}

Result<Envelope> parseEnvelope(std::string_view text) {
  // A UTF-8 text never has more UTF-16 units than bytes, so the costlier count runs only when the
  // byte size exceeds the limit. Such a text still passes if its multi-byte characters keep the
  // unit count within the limit.
  if (text.size() > kMaxEnvelopeChars && unicode::utf16Length(text) > kMaxEnvelopeChars)
    return OpError::invalid("Backup exceeds 96 MiB");
  // A copy because the in-place reader overwrites its input, and every Field view points into
  // buffer for the rest of this function.
  std::string buffer(text);
  std::optional<TopLevel> top = TopLevelReader::read(buffer);
  if (!top) {
    // json::parse decides, and names the error; what it reads is read again
    // from its own compact writing, which the in-place reader always takes.
    auto parsed = json::parse(text);
    if (!parsed) return parsed.error();
    buffer = json::write(*parsed);
    top = TopLevelReader::read(buffer);
    // If even the rewritten text is refused, the envelope is reported invalid.
    if (!top) return invalidVault();
  }
  const TopLevel& e = *top;
  // The fixed values are checked first, so a non-object or another app's backup gets this message
  // before any name check. version must be the number 1; the string "1" fails.
  if (!e.object || !e.isNumber("version", 1) || !e.isString("app", kAppDescriptor.kind) ||
      !e.isString("kdf", kKdfName) || !e.isNumber("iterations", kIterations))
    return OpError::invalid("Unsupported backup for this app");
  // All seven names must be present and no other may occur; duplicates have already collapsed to
  // their last value.
  bool allNames = !e.otherName;
  for (const TopLevel::Field& f : e.fields) allNames = allNames && f.present;
  if (!allNames) return OpError::invalid("Unexpected backup fields");
  // A string kind and alphabet characters are required first. base64Decode then refuses a bad
  // length or misplaced padding with its own message.
  for (std::string_view name : {"salt", "iv", "ciphertext"})
    if (e[name].kind != json::Kind::string || !hasBase64Form(e[name].text)) return invalidVault();
  auto salt = base64Decode(e["salt"].text);
  if (!salt) return salt.error();
  auto iv = base64Decode(e["iv"].text);
  if (!iv) return iv.error();
  auto ciphertext = base64Decode(e["ciphertext"].text);
  if (!ciphertext) return ciphertext.error();
  // Lengths are checked after decoding: salt and iv have fixed sizes, and the ciphertext must hold
  // at least the tag.
  if (salt->size() != kSaltBytes || iv->size() != kIvBytes || ciphertext->size() < kTagBytes)
    return invalidVault();
  // app and salt text are copied out of buffer, which ends on return. The salt keeps both its text
  // for envelopeAad and its decoded bytes.
  return Envelope{std::string(e["app"].text), std::string(e["salt"].text), std::move(salt).value(),
                  std::move(iv).value(), std::move(ciphertext).value()};
}

// Writes the seven names in the order the tests expect. iv and ciphertext are raw bytes encoded
// here, while saltText is already base64 and written as given, which is the exact text
// parseEnvelope returns as saltText.
std::string writeEnvelope(std::string_view kind, std::string_view saltText, std::string_view iv,
                          std::string_view ciphertext) {
  std::string out;
  // Estimates the fixed text plus the base64 growth of iv and ciphertext, so the appends rarely
  // reallocate.
  out.reserve(128 + kind.size() + saltText.size() + (iv.size() + ciphertext.size()) / 3 * 4 + 8);
  out += "{\"version\":1,";
  appendString(out, "app", kind);
  out += ',';
  appendString(out, "kdf", kKdfName);
  out += ",\"iterations\":";
  out += std::to_string(kIterations);
  out += ',';
  appendString(out, "salt", saltText);
  out += ",\"iv\":\"";
  appendBase64(out, iv);
  out += "\",\"ciphertext\":\"";
  appendBase64(out, ciphertext);
  out += "\"}";
  return out;
}

}  // namespace folian::vault
