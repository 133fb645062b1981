/*
 * Decodes, checks, encodes and measures UTF-8, makes the canonical decomposition (NFD),
 * lower-cases text and tests character classes against the generated tables, each a sorted array
 * searched by binary search. nextCodePoint is the shared decoder: it moves `pos` past a
 * well-formed sequence, or by a single byte for ill-formed input and then returns kReplacement;
 * decodeUtf8, isValidUtf8, utf16Length and trim are all built on it. Several checks answer ASCII
 * without a table, and validation and the UTF-16 count skip runs of eight ASCII bytes. nfd
 * decomposes each code point and then reorders each run of combining marks.
 */
#include "folian/unicode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "unicode/tables.h"

namespace folian::unicode {
namespace {
namespace t = tables;

bool inRanges(const t::Range* ranges, std::size_t n, char32_t cp) {
  const t::Range* end = ranges + n;
  // upper_bound finds the first range that starts after cp, so only the range before it can hold
  // cp; e.g. with ranges [0x41,0x5A] and [0x61,0x7A], cp 0x60 finds the second, and since 0x60 >
  // 0x5A the answer is false; a cp before the first range gives false.
  const t::Range* it =
      std::upper_bound(ranges, end, cp, [](char32_t c, const t::Range& r) { return c < r.first; });
  return it != ranges && cp <= (it - 1)->last;
}

std::uint8_t combiningClass(char32_t cp) {
  const auto* end = t::kCombiningClasses + t::kCombiningClassesSize;
  // Past the table's last entry (emoji, most of the supplementary planes) without a search.
  if (cp < 0x300 || cp > (end - 1)->cp) return 0;
  const auto* it = std::lower_bound(t::kCombiningClasses, end, cp,
                                    [](const t::CombiningClass& e, char32_t c) { return e.cp < c; });
  return it != end && it->cp == cp ? it->ccc : 0;
}

constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28;
// NCount = 21 × 28 = 588 and SCount = 19 × 588 = 11172 Hangul syllables from U+AC00.
constexpr char32_t kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

void decomposeInto(std::u32string& out, char32_t cp) {
  // E.g. U+AC01: s = 1, so it gives L 0x1100, V 0x1161 and T 0x11A7 + 1 = 0x11A8; U+AC00 has s %
  // 28 == 0 and gives only L and V.
  if (cp >= kSBase && cp < kSBase + kSCount) {
    char32_t s = cp - kSBase;
    out.push_back(kLBase + s / kNCount);
    out.push_back(kVBase + (s % kNCount) / kTCount);
    if (s % kTCount) out.push_back(kTBase + s % kTCount);
    return;
  }
  // Below U+00C0 there is no table search and the code point is copied; table entries are fully
  // expanded, so a single lookup is enough.
  if (cp >= 0xC0) {
    const auto* end = t::kDecompositions + t::kDecompositionsSize;
    const auto* it = std::lower_bound(t::kDecompositions, end, cp,
                                      [](const t::Decomposition& e, char32_t c) { return e.cp < c; });
    if (it != end && it->cp == cp) {
      out.append(t::kDecompositionData + it->offset, it->length);
      return;
    }
  }
  out.push_back(cp);
}

// Whether the eight bytes at `p` are all ASCII.
bool eightAscii(const char* p) {
  std::uint64_t word;
  // memcpy reads the eight bytes without an aligned load; a byte with its top bit set makes the
  // mask non-zero.
  std::memcpy(&word, p, 8);
  return (word & 0x8080808080808080ULL) == 0;
}

char32_t simpleLower(char32_t cp) {
  // ASCII capitals are lowered by adding 32, e.g. 'A' 0x41 gives 0x61; anything above the table's
  // last entry comes back unchanged.
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  const auto* end = t::kLowerCase + t::kLowerCaseSize;
  if (cp > (end - 1)->from) return cp;
  const auto* it = std::lower_bound(t::kLowerCase, end, cp,
                                    [](const t::Mapping& e, char32_t c) { return e.from < c; });
  return it != end && it->from == cp ? it->to : cp;
}

// Final_Sigma: preceded by a cased letter and not followed by one, skipping
// case-ignorable characters on both sides.
bool isFinalSigma(std::u32string_view text, std::size_t i) {
  bool before = false;
  // `j-- > 0` walks back from i-1 down to 0; the first character that is not case-ignorable
  // decides.
  for (std::size_t j = i; j-- > 0;) {
    if (isCaseIgnorable(text[j])) continue;
    before = isCased(text[j]);
    break;
  }
  if (!before) return false;
  for (std::size_t j = i + 1; j < text.size(); ++j) {
    if (isCaseIgnorable(text[j])) continue;
    return !isCased(text[j]);
  }
  // Reaching the end of the text, even past ignorable characters, counts as not followed by a
  // cased letter.
  return true;
}
}  // namespace

char32_t nextCodePoint(std::string_view s, std::size_t& pos) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  // pos must be below s.size(); lead bytes C0, C1, F5 to FF and stray continuation bytes all fall
  // through to the replacement branch.
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  std::size_t need;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  // The sequence uses bytes pos through pos+need, e.g. a two-byte lead on the last byte has pos+1
  // == size and is replaced.
  if (pos + need >= s.size()) {
    ++pos;
    return kReplacement;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    unsigned char b = byte(pos + k);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // `min` turns away overlong forms, e.g. E0 80 80 decodes to 0 < 0x800; values above U+10FFFF and
  // the surrogates D800–DFFF are turned away too.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += need + 1;
  return cp;
}

std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  // The number of code points never exceeds the number of bytes, so this reserve is enough.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(nextCodePoint(text, pos));
  return out;
}

bool isValidUtf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text.size() - pos >= 8) {  // eight ASCII bytes at a time
      if (eightAscii(text.data() + pos)) {
        pos += 8;
        continue;
      }
    }
    // A well-formed U+FFFD (EF BF BD) takes three bytes and so still passes; only the one-byte
    // step marks an error.
    std::size_t before = pos;
    char32_t cp = nextCodePoint(text, pos);
    // An ill-formed sequence is replaced and consumes a single byte.
    if (cp == kReplacement && pos - before == 1) return false;
  }
  return true;
}

// E.g. U+00E9 becomes C3 A9: 0xC0 | (0xE9 >> 6) = 0xC3 and 0x80 | (0xE9 & 0x3F) = 0xA9.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string encodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) appendUtf8(out, cp);
  return out;
}

std::size_t utf16Length(std::string_view text) {
  std::size_t n = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text.size() - pos >= 8) {  // eight ASCII bytes are eight units
      if (eightAscii(text.data() + pos)) {
        n += 8;
        pos += 8;
        continue;
      }
    }
    // Every other code point is counted through utf16Units; an ill-formed byte decodes to
    // kReplacement and is counted as that.
    n += utf16Units(nextCodePoint(text, pos));
  }
  return n;
}

std::u32string nfd(std::u32string_view text) {
  std::u32string out;
  // The extra 8 is slack, as decomposition can only lengthen the text.
  out.reserve(text.size() + 8);
  for (char32_t cp : text) decomposeInto(out, cp);
  // Canonical ordering: stable sort of each run of non-starters by class.
  for (std::size_t i = 0; i < out.size();) {
    // Starters (class 0) stay where they are and bound the runs that get reordered.
    if (combiningClass(out[i]) == 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < out.size() && combiningClass(out[j]) != 0) ++j;
    if (j - i > 1)
      std::stable_sort(out.begin() + i, out.begin() + j, [](char32_t a, char32_t b) {
        return combiningClass(a) < combiningClass(b);
      });
    i = j;
  }
  return out;
}

std::u32string toLowerCase(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // One code point becomes two here, so the output can be longer than the input.
    if (cp == 0x130) {  // İ lowers to i followed by a combining dot above
      out.push_back(U'i');
      out.push_back(0x307);
    } else if (cp == 0x3A3) {
      // 0x3C2 is the final small sigma, 0x3C3 the ordinary one.
      out.push_back(isFinalSigma(text, i) ? 0x3C2 : 0x3C3);
    } else {
      out.push_back(simpleLower(cp));
    }
  }
  return out;
}

bool isLetter(char32_t cp) {
  // OR with 0x20 folds capitals onto lower case, e.g. 'A' 0x41 gives 0x61; '@' 0x40 gives 0x60,
  // which lies outside a..z.
  if (cp < 0x80) return (cp | 0x20) >= 'a' && (cp | 0x20) <= 'z';
  return inRanges(t::kLetters, t::kLettersSize, cp);
}
bool isDecimalDigit(char32_t cp) {
  if (cp < 0x80) return cp >= '0' && cp <= '9';
  return inRanges(t::kDecimalDigits, t::kDecimalDigitsSize, cp);
}
bool isCased(char32_t cp) { return inRanges(t::kCased, t::kCasedSize, cp); }
bool isCaseIgnorable(char32_t cp) { return inRanges(t::kCaseIgnorable, t::kCaseIgnorableSize, cp); }

bool isWhiteSpace(char32_t cp) {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

bool isAsciiWordChar(char32_t cp) {
  return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') ||
         cp == '_';
}

std::string_view trim(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t pos = start;
    // An ill-formed byte decodes to kReplacement, which is not white space, so trimming stops
    // there; empty or all-white-space text gives an empty view.
    if (!isWhiteSpace(nextCodePoint(text, pos))) break;
    start = pos;
  }
  std::size_t end = text.size();
  while (end > start) {
    // Step back to the start of the last code point.
    std::size_t lead = end - 1;
    while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    std::size_t pos = lead;
    // pos != end means the bytes from lead do not make one code point that ends exactly at end, so
    // trimming stops rather than cut into them.
    if (!isWhiteSpace(nextCodePoint(text, pos)) || pos != end) break;
    end = lead;
  }
  return text.substr(start, end - start);
}

}  // namespace folian::unicode
