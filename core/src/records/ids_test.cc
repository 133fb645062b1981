/*
 * Checks that newId falls back to clock-derived bytes when given no random bytes, that a fixed
 * input yields a fixed id, that ids order by time before randomness, and which record id forms are
 * accepted.
 */
#include "folian/records/ids.h"

#include <gtest/gtest.h>

namespace folian::records {
namespace {

TEST(NewId, FallsBackToBytesDerivedFromTheClock) {
  const double ms = 1700000000000;
  std::array<std::uint8_t, kIdRandomBytes> expected{};
  for (std::size_t i = 0; i < expected.size(); ++i)
    expected[i] = static_cast<std::uint8_t>((1700000000000LL * static_cast<long long>(i + 7)) % 256);
  EXPECT_EQ(newId(ms, std::nullopt), encodeId(ms, expected));

  std::array<std::uint8_t, kIdRandomBytes> random{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(newId(ms, random), "01hf7yat00041061050r3gg28a");
}

TEST(NewId, SortsByCreationTime) {
  std::array<std::uint8_t, kIdRandomBytes> high;
  high.fill(255);
  std::array<std::uint8_t, kIdRandomBytes> low{};
  std::string earlier = newId(1700000000000, high);
  std::string later = newId(1700000000001, low);
  // The time digits lead, so one millisecond later outranks even all-255 random bytes against
  // all-zero ones.
  EXPECT_LT(earlier, later);
  for (char c : earlier) EXPECT_NE(kIdAlphabet.find(c), std::string_view::npos);
  EXPECT_EQ(earlier.size(), 26u);
}

TEST(RecordId, StoredForm) {
  struct Case {
    std::string id;
    bool ok;
  };
  const Case cases[] = {
      {"folder:notes-inbox", true},
      {"note:2024-01-31", true},
      {"mark:a:b", true},
      {"x:" + std::string(200, 'a'), true},
      {"x:" + std::string(201, 'a'), false},
      {"x:" + std::string(100, 'a') + std::string(100, 'a'), true},
      {"x:😀", true},
      {"Folder:x", false},
      {":x", false},
      {"folder:", false},
      {"folder:a b", false},
      {"folder:a\u00a0b", false},
      {"folder", false},
      {"fol-der:x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isRecordId(c.id), c.ok) << c.id;
}

}  // namespace
}  // namespace folian::records
