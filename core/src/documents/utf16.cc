#include "documents/utf16.h"

#include <cstdint>
#include <cstring>

#include "folian/unicode.h"

namespace folian::documents {
namespace {

// Eight bytes or four units read as one word, whatever their alignment.
std::uint64_t wordAt(const void* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The end of the run of ASCII bytes from `pos`, a word at a time.
std::size_t asciiRunEnd(std::string_view s, std::size_t pos) {
  while (pos + 8 <= s.size() && (wordAt(s.data() + pos) & 0x8080808080808080u) == 0) pos += 8;
  while (pos < s.size() && static_cast<unsigned char>(s[pos]) < 0x80) ++pos;
  return pos;
}

std::size_t asciiRunEnd(U16 s, std::size_t pos) {
  while (pos + 4 <= s.size() && (wordAt(s.data() + pos) & 0xFF80FF80FF80FF80u) == 0) pos += 4;
  while (pos < s.size() && s[pos] < 0x80) ++pos;
  return pos;
}

}  // namespace

std::size_t findUnit(U16 text, char16_t unit, std::size_t from) {
  constexpr std::uint64_t kLow = 0x0001000100010001u;
  constexpr std::uint64_t kHigh = 0x8000800080008000u;
  const std::uint64_t pattern = kLow * unit;
  std::size_t i = from;
  for (; i + 4 <= text.size(); i += 4) {
    // A unit equal to `unit` becomes zero, and a zero unit sets its high bit
    // here (a borrow can only mark units above a zero one, never before it).
    std::uint64_t x = wordAt(text.data() + i) ^ pattern;
    if (((x - kLow) & ~x & kHigh) != 0) break;
  }
  for (; i < text.size(); ++i)
    if (text[i] == unit) return i;
  return U16::npos;
}

// Both conversions widen or narrow runs of ASCII, most of any text, through a
// pointer into storage sized for the run, not a character at a time.
std::u16string toUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::size_t end = asciiRunEnd(utf8, pos);
    if (end > pos) {
      std::size_t at = out.size();
      out.resize(at + (end - pos));
      char16_t* p = out.data() + at;
      for (std::size_t k = pos; k < end; ++k) *p++ = static_cast<char16_t>(utf8[k]);
      pos = end;
      if (pos == utf8.size()) break;
    }
    char32_t cp = unicode::nextCodePoint(utf8, pos);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string toUtf8(U16 text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t end = asciiRunEnd(text, i);
    if (end > i) {
      std::size_t at = out.size();
      out.resize(at + (end - i));
      char* p = out.data() + at;
      for (std::size_t k = i; k < end; ++k) *p++ = static_cast<char>(text[k]);
      i = end;
      if (i == text.size()) break;
    }
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = unicode::kReplacement;
    }
    unicode::appendUtf8(out, c);
  }
  return out;
}

U16 prefixUnits(U16 text, std::size_t n) {
  if (n >= text.size()) return text;
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return text.substr(0, n);
}

char32_t codePointBefore(U16 text, std::size_t i) {
  if (i == 0 || i > text.size()) return 0;
  char16_t c = text[i - 1];
  if (c >= 0xDC00 && c <= 0xDFFF && i >= 2 && text[i - 2] >= 0xD800 && text[i - 2] <= 0xDBFF)
    return 0x10000 + ((text[i - 2] - 0xD800) << 10) + (c - 0xDC00);
  return c;
}

char32_t codePointAt(U16 text, std::size_t i) {
  if (i >= text.size()) return 0;
  char16_t c = text[i];
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
      text[i + 1] <= 0xDFFF)
    return 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  return c;
}

bool isWordChar(char32_t c) {
  if (c < 0x80) return unicode::isAsciiWordChar(c);
  return unicode::isLetter(c) || unicode::isDecimalDigit(c);
}

U16 trimSpace(U16 text) {
  std::size_t a = 0, b = text.size();
  while (a < b && isSpace(text[a])) ++a;
  while (b > a && isSpace(text[b - 1])) --b;
  return text.substr(a, b - a);
}

std::u16string collapseSpace(U16 text) {
  std::u16string out;
  out.reserve(text.size());
  bool pending = false;
  for (char16_t c : text) {
    if (isSpace(c)) {
      pending = !out.empty();
      continue;
    }
    if (pending) out.push_back(u' ');
    pending = false;
    out.push_back(c);
  }
  return out;
}

}  // namespace folian::documents
