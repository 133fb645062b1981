#include "folian/records/text.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "folian/unicode.h"

namespace folian::records {
namespace {

// Random titles mixing ASCII, Latin letters with accents, other scripts,
// symbols and white space.
std::string randomTitle(std::mt19937& rng) {
  static const char32_t kPool[] = {U'a', U'Z', U'0', U'9', U' ', U'\t', U'-', U'&', U'_', U'.',
                                   U'č', U'Ž', U'ß', U'Đ', U'ł', U'Ø', U'é', U'İ', U'Σ', U'日',
                                   U'😀', 0x301, 0x3000, U'ﬁ', U'Å', U'ǅ'};
  std::uniform_int_distribution<std::size_t> len(0, 90);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kPool) - 1);
  std::u32string out;
  for (std::size_t n = len(rng); n > 0; --n) out.push_back(kPool[pick(rng)]);
  return unicode::encodeUtf8(out);
}

TEST(Slugify, AlwaysGivesAWellFormedSlugWithinTheLimit) {
  std::mt19937 rng(7);
  const std::regex shape("^[a-z0-9]+(-[a-z0-9]+)*$");
  for (int i = 0; i < 2000; ++i) {
    std::string title = randomTitle(rng);
    std::size_t max = 1 + static_cast<std::size_t>(i % 70);
    std::string slug = slugify(title, max);
    EXPECT_TRUE(std::regex_match(slug, shape)) << title << " -> " << slug;
    EXPECT_TRUE(slug.size() <= max || slug == "untitled") << title << " -> " << slug;
    // Titles that fold alike get the same slug.
    EXPECT_EQ(slug, slugify(normalizeText(title), max)) << title;
  }
}

TEST(NormalizeText, HasNoOuterOrDoubleSpaces) {
  std::mt19937 rng(11);
  for (int i = 0; i < 2000; ++i) {
    std::string folded = normalizeText(randomTitle(rng));
    EXPECT_TRUE(unicode::isValidUtf8(folded));
    EXPECT_EQ(folded.find("  "), std::string::npos) << folded;
    EXPECT_EQ(unicode::trim(folded), folded);
    for (char32_t cp : unicode::decodeUtf8(folded)) {
      EXPECT_FALSE(cp >= 0x300 && cp <= 0x36F) << folded;
      EXPECT_FALSE(cp >= U'A' && cp <= U'Z') << folded;
    }
  }
}

// ASCII text takes a shorter way; a letter beyond ASCII at its end sends the
// same text the long way, which must agree with it on every ASCII character.
TEST(NormalizeText, AsciiAgreesWithTheLongWay) {
  std::vector<std::string> texts = {"  Plan  B\t\r\nNOW ", "\x1c\x1d\x1e\x1f\x7f", "\v\f", "Mixed-Case_42!"};
  for (int c = 1; c < 0x80; ++c) texts.push_back(std::string("A") + static_cast<char>(c) + "Z");
  for (const std::string& text : texts) {
    std::string shortWay = normalizeText(text);
    bool endsBlank = !text.empty() && unicode::isWhiteSpace(static_cast<unsigned char>(text.back()));
    std::string joint = shortWay.empty() || !endsBlank ? "" : " ";
    EXPECT_EQ(normalizeText(text + "É"), shortWay + joint + "e") << text;
  }
}

TEST(NormalizeText, CapitalSharpSFoldsOnlyOnce) {
  // ẞ lowers to ß after the special letters were replaced, so it stays ß.
  EXPECT_EQ(normalizeText("ẞ"), "ß");
  EXPECT_EQ(normalizeText("ß"), "ss");
}

}  // namespace
}  // namespace folian::records
