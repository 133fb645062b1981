#include "folian/vault/envelope.h"

#include <array>
#include <cstdint>

#include "folian/unicode.h"
#include "folian/vault/descriptor.h"

namespace folian::vault {
namespace {

using json::Value;

// The two fixed words at the head of the authenticated data: the same in
// every build, so any build opens what another sealed.
constexpr std::string_view kAadContext = "quarn-vault";
constexpr std::string_view kAadFormat = "envelope-1";

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> kDecodeTable = [] {
  std::array<std::int8_t, 256> t{};
  t.fill(-1);
  for (int i = 0; i < 64; ++i)
    t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}();

OpError invalidVault() { return OpError::invalid("Invalid encrypted vault"); }

// One or more characters of the base64 alphabet, then at most two "=".
bool hasBase64Form(const Value& v) {
  if (!v.isString()) return false;
  std::string_view s = v.asString();
  std::size_t end = s.size();
  for (int pad = 0; pad < 2 && end > 0 && s[end - 1] == '='; ++pad) --end;
  if (end == 0) return false;
  for (std::size_t i = 0; i < end; ++i)
    if (kDecodeTable[static_cast<unsigned char>(s[i])] < 0) return false;
  return true;
}

void appendBase64(std::string& out, std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::size_t start = out.size();
  out.resize(start + (n + 2) / 3 * 4);
  char* o = out.data() + start;
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    std::uint32_t v = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8) | p[i + 2];
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = kAlphabet[v & 63];
  }
  if (i < n) {
    std::uint32_t v = std::uint32_t{p[i]} << 16;
    if (i + 1 < n) v |= std::uint32_t{p[i + 1]} << 8;
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
    *o++ = '=';
  }
}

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

Result<std::string> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return OpError::invalid("The text is not correctly encoded base64.");
  std::size_t pad = 0;
  if (!text.empty() && text.back() == '=')
    pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.resize(text.size() / 4 * 3 - pad);
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  char* o = out.data();
  std::size_t full = text.size() - (pad ? 4 : 0);
  for (std::size_t i = 0; i < full; i += 4) {
    int a = kDecodeTable[in[i]], b = kDecodeTable[in[i + 1]], c = kDecodeTable[in[i + 2]],
        d = kDecodeTable[in[i + 3]];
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
    int c = pad == 1 ? kDecodeTable[in[i + 2]] : 0;
    if ((a | b | c) < 0) return OpError::invalid("The text is not correctly encoded base64.");
    std::uint32_t v = (static_cast<std::uint32_t>(a) << 18) |
                      (static_cast<std::uint32_t>(b) << 12) | (static_cast<std::uint32_t>(c) << 6);
    *o++ = static_cast<char>(v >> 16);
    if (pad == 1) *o++ = static_cast<char>((v >> 8) & 0xFF);
  }
  return out;
}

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
  if (text.size() > kMaxEnvelopeChars && unicode::utf16Length(text) > kMaxEnvelopeChars)
    return OpError::invalid("Backup exceeds 96 MiB");
  auto parsed = json::parse(text);
  if (!parsed) return parsed.error();
  const Value& e = *parsed;
  const Value& version = e["version"];
  const Value& iterations = e["iterations"];
  if (!e.isObject() || !version.isNumber() || version.asNumber() != 1 || !e["app"].isString() ||
      e["app"].asString() != kAppDescriptor.kind || !e["kdf"].isString() ||
      e["kdf"].asString() != kKdfName || !iterations.isNumber() ||
      iterations.asNumber() != kIterations)
    return OpError::invalid("Unsupported backup for this app");
  // Keys are unique once parsed, so seven known names are exactly the set.
  bool known = e.size() == 7;
  for (const char* name : {"version", "app", "kdf", "iterations", "salt", "iv", "ciphertext"})
    known = known && e.find(name);
  if (!known) return OpError::invalid("Unexpected backup fields");
  if (!hasBase64Form(e["salt"]) || !hasBase64Form(e["iv"]) || !hasBase64Form(e["ciphertext"]))
    return invalidVault();
  auto salt = base64Decode(e["salt"].asString());
  if (!salt) return salt.error();
  auto iv = base64Decode(e["iv"].asString());
  if (!iv) return iv.error();
  auto ciphertext = base64Decode(e["ciphertext"].asString());
  if (!ciphertext) return ciphertext.error();
  if (salt->size() != kSaltBytes || iv->size() != kIvBytes || ciphertext->size() < kTagBytes)
    return invalidVault();
  return Envelope{e["app"].asString(), e["salt"].asString(), std::move(salt).value(),
                  std::move(iv).value(), std::move(ciphertext).value()};
}

std::string writeEnvelope(std::string_view kind, std::string_view saltText, std::string_view iv,
                          std::string_view ciphertext) {
  std::string out;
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
