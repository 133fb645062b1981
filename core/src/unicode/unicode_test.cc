/*
 * Checks the Unicode helpers against expected outputs. NFD is compared with a conformance file
 * whose path comes from the FOLIAN_NFD_CASES macro. UTF-8 decoding and validation run over
 * well-formed and ill-formed byte sequences, and encoding is round-tripped across all planes.
 * UTF-16 length counting, web-style lower-casing, character classes and trimming are also covered.
 * The tests share no state and can run in any order.
 */
#include "folian/unicode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace folian::unicode {
namespace {

// Turns a field of whitespace-separated hexadecimal numbers into code points. For example, "0041
// 0301" gives U+0041 U+0301, and an empty or all-space field gives an empty string. A token that
// is not hex makes std::stoul throw, which fails the test.
std::u32string hexSequence(const std::string& field) {
  std::u32string out;
  std::istringstream in(field);
  std::string hex;
  while (in >> hex) out.push_back(static_cast<char32_t>(std::stoul(hex, nullptr, 16)));
  return out;
}

// The conformance file's source and NFD columns, for every code point it lists.
TEST(Nfd, MatchesTheConformanceFile) {
  std::ifstream in(FOLIAN_NFD_CASES);
  ASSERT_TRUE(in) << "missing " << FOLIAN_NFD_CASES;
  std::string line;
  int checked = 0;
  int failures = 0;
  while (std::getline(in, line)) {
    // Each line is "source;expected". If a line has no ';', semi is npos, and semi + 1 wraps to 0,
    // so both substrings are the whole line.
    auto semi = line.find(';');
    std::u32string source = hexSequence(line.substr(0, semi));
    std::u32string expected = hexSequence(line.substr(semi + 1));
    ++checked;
    // Short-circuiting means failures counts every mismatch but only the first five are reported
    // one by one, so a broken nfd cannot flood the log. The check below still fails on any
    // mismatch.
    if (nfd(source) != expected && ++failures <= 5) ADD_FAILURE() << "NFD of " << line;
  }
  // A lower bound on lines read, so an empty or truncated file cannot pass by checking almost
  // nothing.
  EXPECT_GT(checked, 10000);
  EXPECT_EQ(failures, 0);
}

TEST(Utf8, DecodingReplacesEachIllFormedSequence) {
  struct Case {
    std::string bytes;
    std::u32string decoded;
    bool valid;
  };
  // Each ill-formed example expects one U+FFFD per byte here: two for the overlong pair, three for
  // the surrogate, four above U+10FFFF and two for the truncated pair. The NUL case is built with
  // explicit lengths because a plain literal would stop at the NUL.
  const Case cases[] = {
      {"a\xC4\x8D", U"a\u010D", true},
      {"\xF0\x9F\x98\x80", U"\U0001F600", true},
      {"\xEF\xBF\xBD", U"\uFFFD", true},                // a real replacement character
      {"\xC0\xAF", U"\uFFFD\uFFFD", false},             // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", false},   // encoded surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", false},  // above U+10FFFF
      {"\xE2\x82", U"\uFFFD\uFFFD", false},             // truncated at the end
      {"\x80x", U"\uFFFDx", false},                     // stray continuation byte
      {std::string("a\0b", 3), std::u32string(U"a\0b", 3), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeUtf8(c.bytes), c.decoded) << c.bytes;
    // Validity reflects the bytes, not the output: an encoded U+FFFD is valid even though it
    // decodes to a replacement character.
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
  }
}

TEST(Utf8, EncodingRoundTripsEveryPlane) {
  std::u32string all;
  // A step of 97 gives about 11,500 values spread over every plane instead of all 1.1 million.
  // Surrogates are skipped because they have no UTF-8 form.
  for (char32_t cp = 0; cp <= 0x10FFFF; cp += 97)
    if (cp < 0xD800 || cp > 0xDFFF) all.push_back(cp);
  std::string bytes = encodeUtf8(all);
  EXPECT_TRUE(isValidUtf8(bytes));
  EXPECT_EQ(decodeUtf8(bytes), all);
}

TEST(Utf16, LengthCountsSupplementaryCharactersTwice) {
  EXPECT_EQ(utf16Length(""), 0u);
  EXPECT_EQ(utf16Length("abc"), 3u);
  EXPECT_EQ(utf16Length("č"), 1u);
  // U+1F600 needs a surrogate pair, so the total is two units plus one for x.
  EXPECT_EQ(utf16Length("😀x"), 3u);
  // 8 + 1 + 2 + 8 + 1 = 20: the invalid final byte counts as one unit, as its U+FFFD would.
  EXPECT_EQ(utf16Length("abcdefghč😀abcdefgh\xFF"), 20u);  // ASCII runs, then a replaced byte
}

TEST(Case, LowerCaseFollowsTheWebPlatform) {
  EXPECT_EQ(toLowerCase(U"ÀÉÎ ĐŁ Ω"), U"àéî đł ω");
  // The result is longer than the input: one capital becomes a letter plus a combining dot.
  EXPECT_EQ(toLowerCase(U"İ"), U"i\u0307");
  // A capital sigma ending a word lowers to final ς, and one inside a word lowers to σ. A lone Σ
  // has no letter before it, so it lowers to σ.
  EXPECT_EQ(toLowerCase(U"ΣΑΣ ΣΑΣ."), U"σας σας.");
  EXPECT_EQ(toLowerCase(U"Σ"), U"σ");
  EXPECT_EQ(toLowerCase(U"\U00010400"), U"\U00010428");  // Deseret, outside the BMP
}

TEST(Classes, LettersDigitsAndSpaces) {
  EXPECT_TRUE(isLetter(U'a'));
  EXPECT_TRUE(isLetter(U'ž'));
  EXPECT_TRUE(isLetter(U'日'));  // inside a range listed by its ends
  EXPECT_FALSE(isLetter(U'1'));
  // U+0301 is a combining mark, so it is not a letter.
  EXPECT_FALSE(isLetter(0x301));
  EXPECT_TRUE(isDecimalDigit(U'٣'));
  // A Roman numeral is a number but not a decimal digit.
  EXPECT_FALSE(isDecimalDigit(U'Ⅷ'));
  // Ideographic space and U+FEFF count as white space, but zero-width space U+200B does not.
  EXPECT_TRUE(isWhiteSpace(0x3000));
  EXPECT_TRUE(isWhiteSpace(0xFEFF));
  EXPECT_FALSE(isWhiteSpace(0x200B));
  // Trimming strips the no-break space, ideographic space and newline at the ends but keeps the
  // inner space.
  EXPECT_EQ(trim("\u00a0 x y \u3000\n"), "x y");
  EXPECT_EQ(trim(" \t "), "");
}

}  // namespace
}  // namespace folian::unicode
