#include "documents/utf16.h"

#include "folian/unicode.h"

namespace folian::documents {

// Both conversions widen or narrow runs of ASCII, most of any text, through a
// pointer into storage sized for the run, not a character at a time.
std::u16string toUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::size_t end = pos;
    while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80) ++end;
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
    std::size_t end = i;
    while (end < text.size() && text[end] < 0x80) ++end;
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
