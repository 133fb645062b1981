#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

// The reader's vector scan of unescaped text, where the target has one.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/writer.h>

#include "folian/json.h"
#include "folian/unicode.h"

namespace folian::json {
namespace {

// Builds Values from SAX events. Values under construction wait on one
// shared stack (keys on another); a closing bracket moves its children into
// a container of exactly their number. Nesting costs heap, not call stack.
class Builder {
 public:
  Builder(std::size_t maxDepth, std::vector<Value>& values, std::vector<std::string_view>& keys)
      : maxDepth_(maxDepth), values_(values), keys_(keys) {}

  bool Null() { return add(Value()); }
  bool Bool(bool b) { return add(Value(b)); }
  bool Int(int i) { return add(Value(i)); }
  bool Uint(unsigned u) { return add(Value(static_cast<double>(u))); }
  bool Int64(std::int64_t i) { return add(Value(static_cast<double>(i))); }
  bool Uint64(std::uint64_t u) { return add(Value(static_cast<double>(u))); }
  bool Double(double d) { return add(Value(d)); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    char small[64];
    if (n < sizeof(small)) {
      std::memcpy(small, s, n);
      small[n] = '\0';
      return add(Value(std::strtod(small, nullptr)));
    }
    std::string digits(s, n);
    return add(Value(std::strtod(digits.c_str(), nullptr)));
  }
  // Texts and keys point into the reader's working copy, which outlives the
  // build.
  bool String(const char* s, rapidjson::SizeType n, bool) { return add(Value(std::string_view(s, n))); }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    keys_.emplace_back(s, n);
    return true;
  }
  bool StartObject() { return open(); }
  bool StartArray() { return open(); }
  bool EndObject(rapidjson::SizeType count) {
    Members members;
    members.reserve(count);
    std::size_t first = values_.size() - count;
    std::size_t firstKey = keys_.size() - count;
    for (std::size_t i = 0; i < count; ++i)
      members.emplace_back(std::string(keys_[firstKey + i]), std::move(values_[first + i]));
    values_.resize(first);
    keys_.resize(firstKey);
    --depth_;
    return add(Value(std::move(members)));
  }
  bool EndArray(rapidjson::SizeType count) {
    std::size_t first = values_.size() - count;
    Array items(std::make_move_iterator(values_.begin() + static_cast<std::ptrdiff_t>(first)),
                std::make_move_iterator(values_.end()));
    values_.resize(first);
    --depth_;
    return add(Value(std::move(items)));
  }

  bool tooDeep() const { return tooDeep_; }
  Value take() { return values_.empty() ? Value() : std::move(values_.back()); }

 private:
  bool open() {
    if (depth_ >= maxDepth_) {
      tooDeep_ = true;
      return false;
    }
    ++depth_;
    return true;
  }
  bool add(Value v) {
    values_.push_back(std::move(v));
    return true;
  }

  std::size_t maxDepth_;
  std::size_t depth_ = 0;
  bool tooDeep_ = false;
  std::vector<Value>& values_;
  std::vector<std::string_view>& keys_;
};

// What a parse needs besides the values it returns, kept from one parse to
// the next on the same thread: the working copy of a short text, the
// builder's stacks and the reader (whose own stack it keeps). A small
// request's parse then allocates only its values. Room past the limits is
// given back after the parse, so one large document is not held on to.
struct Scratch {
  static constexpr std::size_t kKeptText = 64 * 1024;
  static constexpr std::size_t kKeptValues = 1024;

  std::unique_ptr<char[]> text;
  std::size_t textRoom = 0;
  std::vector<Value> values;
  std::vector<std::string_view> keys;
  rapidjson::Reader reader;
  bool busy = false;

  // A working copy of `size` bytes: this scratch's own when it is short
  // enough to keep, else `large`.
  char* workingCopy(std::size_t size, std::unique_ptr<char[]>& large) {
    if (size > kKeptText) {
      large.reset(new char[size]);
      return large.get();
    }
    if (size > textRoom) {
      text.reset(new char[kKeptText]);
      textRoom = kKeptText;
    }
    return text.get();
  }

  void release() {
    values.clear();
    keys.clear();
    if (values.capacity() > kKeptValues) std::vector<Value>().swap(values);
    if (keys.capacity() > kKeptValues) std::vector<std::string_view>().swap(keys);
    busy = false;
  }
};

// The thread's scratch, or `spare` while the thread's is in use.
Scratch& scratchFor(Scratch& spare) {
#if defined(__wasi__)
  static Scratch scratch;  // the WebAssembly build has one thread
#else
  thread_local Scratch scratch;
#endif
  Scratch& s = scratch.busy ? spare : scratch;
  s.busy = true;
  return s;
}

// A rapidjson output stream appending to a std::string.
struct StringSink {
  using Ch = char;
  std::string& out;
  void Put(char c) { out.push_back(c); }
  void Flush() {}
};

// Appends `s` between quotes with the escapes rapidjson's writer uses: the
// short forms \b \t \n \f \r, \u00XX in upper-case hex for the other
// control characters, \" and \\; everything else as it is. Runs without an
// escape are appended whole rather than one character at a time, which is
// most of the cost of a long text.
void appendQuoted(std::string& out, const char* s, std::size_t n) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s + run, i - run);
    run = i + 1;
    out += '\\';
    switch (c) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '\b': out += 'b'; break;
      case '\t': out += 't'; break;
      case '\n': out += 'n'; break;
      case '\f': out += 'f'; break;
      case '\r': out += 'r'; break;
      default:
        out += "u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(s + run, n - run);
  out += '"';
}

// rapidjson's writer with strings and keys appended by appendQuoted.
class SinkWriter : public rapidjson::Writer<StringSink> {
 public:
  explicit SinkWriter(StringSink& sink) : Writer(sink) {}
  bool String(const char* s, rapidjson::SizeType n, bool = false) {
    Prefix(rapidjson::kStringType);
    appendQuoted(os_->out, s, n);
    return EndValue(true);
  }
  bool Key(const char* s, rapidjson::SizeType n, bool = false) { return String(s, n); }
};

template <typename W>
void emit(const Value& v, W& w) {
  switch (v.kind()) {
    case Kind::null: w.Null(); break;
    case Kind::boolean: w.Bool(v.asBool()); break;
    case Kind::number: {
      double d = v.asNumber();
      if (!std::isfinite(d)) {
        w.Null();
      } else if (d == std::floor(d) && std::fabs(d) <= 9007199254740992.0) {
        w.Int64(static_cast<std::int64_t>(d));
      } else {
        w.Double(d);
      }
      break;
    }
    case Kind::string: {
      const std::string& s = v.asString();
      w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
      break;
    }
    case Kind::array:
      w.StartArray();
      for (const Value& item : v.items()) emit(item, w);
      w.EndArray();
      break;
    case Kind::object:
      w.StartObject();
      for (const auto& [key, value] : v.members()) {
        w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        emit(value, w);
      }
      w.EndObject();
      break;
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape starting at `i`, or -1.
long escapeAt(std::string_view text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  long v = 0;
  for (std::size_t k = 2; k < 6; ++k) {
    int h = hexValue(text[i + k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// Rewrites escaped lone surrogates to U+FFFD in place (both escapes are six
// bytes), as the web platform's UTF-8 encoder does for lone surrogates in
// strings.
void replaceLoneSurrogates(char* data, std::size_t size) {
  std::string_view text(data, size);
  for (std::size_t i = 0; i + 1 < size; ++i) {
    const void* next = std::memchr(data + i, '\\', size - 1 - i);
    if (!next) break;
    i = static_cast<std::size_t>(static_cast<const char*>(next) - data);
    long unit = escapeAt(text, i);
    if (unit < 0) {
      ++i;  // skip the escaped character, so an escaped backslash before "u" is not read as an escape
      continue;
    }
    bool lone = false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      long low = escapeAt(text, i + 6);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        i += 11;  // a proper pair
        continue;
      }
      lone = true;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      lone = true;
    }
    if (lone) std::memcpy(data + i + 2, "FFFD", 4);
    i += 5;
  }
}

}  // namespace

Result<Value> parse(std::string_view text, ParseLimits limits) {
  // Numbers arrive as their text and are converted by the C library's
  // correctly rounded strtod, so every number reads back to the same double
  // (rapidjson's own full-precision path is undefined on some long digit
  // strings).
  constexpr unsigned kFlags =
      rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseInsituFlag;
  if (!unicode::isValidUtf8(text)) return OpError::invalid("Not valid JSON: the text is not valid UTF-8.");
  Scratch spare;
  Scratch& scratch = scratchFor(spare);
  struct Release {
    Scratch& s;
    ~Release() { s.release(); }
  } release{scratch};
  // The reader decodes strings in place in one working copy of the text. The
  // copy ends in a zero byte, as the reader expects, and sixteen more, since
  // its vector scan may read to the end of an aligned block.
  std::unique_ptr<char[]> large;
  char* buffer = scratch.workingCopy(text.size() + 17, large);
  std::memcpy(buffer, text.data(), text.size());
  std::memset(buffer + text.size(), 0, 17);
  replaceLoneSurrogates(buffer, text.size());
  Builder builder(limits.maxDepth, scratch.values, scratch.keys);
  rapidjson::InsituStringStream in(buffer);
  rapidjson::ParseResult r = scratch.reader.Parse<kFlags>(in, builder);
  if (builder.tooDeep())
    return OpError::invalid("The JSON is nested more than " + std::to_string(limits.maxDepth) +
                            " levels deep.");
  if (r.IsError()) {
    std::string message = "Not valid JSON at byte " + std::to_string(r.Offset()) + ": ";
    message += rapidjson::GetParseError_En(r.Code());
    return OpError::invalid(std::move(message));
  }
  // The reader takes a zero byte for the end of the text; one inside the
  // text, after a complete value, must not hide what follows it.
  if (in.Tell() != text.size())
    return OpError::invalid("Not valid JSON at byte " + std::to_string(in.Tell()) +
                            ": The document root must not be followed by other values.");
  return builder.take();
}

void writeTo(const Value& value, std::string& out) {
  StringSink sink{out};
  SinkWriter writer(sink);
  emit(value, writer);
}

std::string write(const Value& value) {
  std::string out;
  writeTo(value, out);
  return out;
}

}  // namespace folian::json
