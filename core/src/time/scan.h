// Small text helpers shared by the date and quick-entry readers: lower case,
// ASCII digit runs, and tokens with UTF-16 offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folian::time::scan {

inline bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }
inline bool isAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::u32string lower(std::u32string_view text);
std::string lowerUtf8(std::string_view text);

// The value of the ASCII digits in [from, to), saturating at a billion; the
// caller has checked they are digits.
long long digitsValue(std::u32string_view text, std::size_t from, std::size_t to);

// The end of the run of at most `max` ASCII digits at `pos` (== pos when none).
std::size_t digitRun(std::u32string_view text, std::size_t pos, std::size_t max = SIZE_MAX);

// Skips white space from `pos`.
std::size_t skipSpace(std::u32string_view text, std::size_t pos);

// A maximal run of characters that are not white space, with its place in the
// whole text in UTF-16 code units.
struct Token {
  std::u32string text;
  std::u32string lower;
  std::size_t start = 0;  // UTF-16 offsets, end exclusive
  std::size_t end = 0;
  std::size_t first = 0;  // code point indices, end exclusive
  std::size_t last = 0;
};

// Tokens of text[from…], counting offsets from the start of `text`.
std::vector<Token> tokenize(std::u32string_view text, std::size_t from = 0);

std::size_t utf16Length(std::u32string_view text);

// The UTF-8 text of [start, end) in UTF-16 units; an offset inside a surrogate
// pair moves past the pair; offsets past the end are clamped.
std::string utf16Slice(std::u32string_view text, std::size_t start, std::size_t end);

std::string utf8(std::u32string_view text);

}  // namespace folian::time::scan
