/*
 * Implements the scanning helpers on code-point strings and keeps two position systems side by
 * side: code point indices for walking the text and UTF-16 unit offsets for reporting places in
 * it. tokenize fills both for each token, and utf16Slice turns a UTF-16 range back into UTF-8
 * text.
 */
#include "time/scan.h"

#include "folian/unicode.h"

namespace folian::time::scan {

std::u32string lower(std::u32string_view text) { return unicode::toLowerCase(text); }

std::string lowerUtf8(std::string_view text) {
  return unicode::encodeUtf8(unicode::toLowerCase(unicode::decodeUtf8(text)));
}

// Example of the saturation: for 12345678901 the tenth digit makes n 1234567890, which is above a
// billion, so exactly 1000000000 is returned. Indices past the end of the text are ignored.
long long digitsValue(std::u32string_view text, std::size_t from, std::size_t to) {
  long long n = 0;
  for (std::size_t i = from; i < to && i < text.size(); ++i) {
    n = n * 10 + static_cast<long long>(text[i] - '0');
    if (n > 1'000'000'000) return 1'000'000'000;
  }
  return n;
}

// max counts digits from pos, so a max of 2 over 2026 ends at pos + 2.
std::size_t digitRun(std::u32string_view text, std::size_t pos, std::size_t max) {
  std::size_t end = pos;
  while (end < text.size() && end - pos < max && isDigit(text[end])) ++end;
  return end;
}

std::size_t skipSpace(std::u32string_view text, std::size_t pos) {
  while (pos < text.size() && unicode::isWhiteSpace(text[pos])) ++pos;
  return pos;
}

std::vector<Token> tokenize(std::u32string_view text, std::size_t from) {
  std::vector<Token> tokens;
  // Offsets start at the UTF-16 length of the text before from, so they stay relative to the whole
  // text and not to the scanned part.
  std::size_t offset = utf16Length(text.substr(0, from));
  std::size_t i = from;
  while (i < text.size()) {
    if (unicode::isWhiteSpace(text[i])) {
      offset += unicode::utf16Units(text[i]);
      ++i;
      continue;
    }
    Token t;
    t.start = offset;
    t.first = i;
    while (i < text.size() && !unicode::isWhiteSpace(text[i])) {
      t.text.push_back(text[i]);
      offset += unicode::utf16Units(text[i]);
      ++i;
    }
    t.end = offset;
    t.last = i;
    // Each token carries its own lower-case form, so readers can compare words without lowering
    // them again.
    t.lower = lower(t.text);
    tokens.push_back(std::move(t));
  }
  return tokens;
}

std::size_t utf16Length(std::u32string_view text) {
  std::size_t n = 0;
  for (char32_t c : text) n += unicode::utf16Units(c);
  return n;
}

std::string utf16Slice(std::u32string_view text, std::size_t start, std::size_t end) {
  std::string out;
  std::size_t offset = 0;
  for (char32_t c : text) {
    std::size_t units = unicode::utf16Units(c);
    // A character is taken when its first unit lies in the range.
    if (offset >= start && offset < end) unicode::appendUtf8(out, c);
    offset += units;
    // Stops once the end is reached. Example: in a, an emoji and b (units 0, 1–2 and 3), the range
    // [2, 4) skips the emoji, whose first unit is 1, and yields b.
    if (offset >= end) break;
  }
  return out;
}

std::string utf8(std::u32string_view text) { return unicode::encodeUtf8(text); }

}  // namespace folian::time::scan
