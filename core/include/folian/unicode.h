// Unicode helpers over UTF-8 text: decoding, canonical decomposition, case,
// character classes, and UTF-16 lengths (the unit in which every limit and
// offset the core reports is counted).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace folian::unicode {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes UTF-8; every ill-formed sequence becomes one U+FFFD.
std::u32string decodeUtf8(std::string_view text);
void appendUtf8(std::string& out, char32_t cp);
std::string encodeUtf8(std::u32string_view text);

// True when the bytes are well-formed UTF-8 (no surrogates, no overlongs).
bool isValidUtf8(std::string_view text);

// Decodes one code point at `pos`, advancing it; ill-formed input yields
// U+FFFD and advances by one byte.
char32_t nextCodePoint(std::string_view text, std::size_t& pos);

// UTF-16 code units of one code point, and of a whole UTF-8 text.
inline std::size_t utf16Units(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }
std::size_t utf16Length(std::string_view text);

// Canonical decomposition (NFD): full decomposition, Hangul included, then
// canonical ordering of combining marks.
std::u32string nfd(std::u32string_view text);

// Lower case as the web platform's String.prototype.toLowerCase does it:
// simple mappings, "İ" to "i̇", and the final-sigma rule.
std::u32string toLowerCase(std::u32string_view text);

bool isLetter(char32_t cp);         // general category L*
bool isDecimalDigit(char32_t cp);   // general category Nd
bool isCased(char32_t cp);
bool isCaseIgnorable(char32_t cp);
bool isWhiteSpace(char32_t cp);     // white space and line terminators as in \s
bool isAsciiWordChar(char32_t cp);  // [A-Za-z0-9_]

// Trims white space (isWhiteSpace) from both ends.
std::string_view trim(std::string_view text);

}  // namespace folian::unicode
