// UTF-16 text for the markdown reader: its limits and offsets count UTF-16
// code units, so the reader works on UTF-16 directly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "folian/unicode.h"

namespace folian::documents {

using U16 = std::u16string_view;

// Ill-formed UTF-8 becomes U+FFFD.
std::u16string toUtf16(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string toUtf8(U16 text);

// Where `unit` first occurs in `text` at or after `from`; npos when nowhere.
// Four units are compared at a time: lines are found in texts of a megabyte.
std::size_t findUnit(U16 text, char16_t unit, std::size_t from = 0);

// The first `n` units, without leaving half of a surrogate pair at the end.
U16 prefixUnits(U16 text, std::size_t n);

// The code point that ends just before `i` (0 when i is 0).
char32_t codePointBefore(U16 text, std::size_t i);
// The code point that starts at `i` (0 past the end).
char32_t codePointAt(U16 text, std::size_t i);

inline bool isAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
inline bool isAsciiAlnum(char32_t c) { return isAsciiLetter(c) || isAsciiDigit(c); }
// White space as \s. Inline with an ASCII fast path: the block reader asks
// this of every leading blank of every line.
inline bool isSpace(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return c >= 0xA0 && unicode::isWhiteSpace(c);
}
// An ASCII letter, digit or "_", or any Unicode letter or decimal digit.
bool isWordChar(char32_t c);

U16 trimSpace(U16 text);
// Runs of white space become one blank; both ends trimmed.
std::u16string collapseSpace(U16 text);

}  // namespace folian::documents
