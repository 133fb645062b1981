/*
 * Tests scanRefs on inline code spans, on inputs built to stress its matchers, and on offsets
 * after undecodable bytes.
 */
#include "folian/records/refs.h"

#include <gtest/gtest.h>

namespace folian::records {
namespace {

std::vector<std::string> raws(const std::vector<Ref>& refs) {
  std::vector<std::string> out;
  for (const Ref& r : refs) out.push_back(r.raw);
  return out;
}

TEST(ScanRefs, CodeSpansPairEqualRuns) {
  using V = std::vector<std::string>;
  EXPECT_EQ(raws(scanRefs("``a ` @x`` @y")), V{"@y"});
  EXPECT_EQ(raws(scanRefs("` @x `` @y")), V({"@x", "@y"}));  // no equal partner: text
  EXPECT_EQ(raws(scanRefs("`a` @x `b`")), V{"@x"});
  // A fence opened and closed on the first two lines leaves the third line to be scanned.
  EXPECT_EQ(raws(scanRefs("```\n```\n@z")), V{"@z"});
}

TEST(ScanRefs, PathologicalInputsStayLinear) {
  // Each of these would take quadratic time with a naive search for closers.
  std::string ticks;
  for (int n = 1; n < 400; ++n) ticks += std::string(static_cast<std::size_t>(n), '`') + " @a ";
  // Run lengths 1 to 399 are all distinct, so no run pairs and every " @a" is found.
  EXPECT_EQ(scanRefs(ticks).size(), 399u);  // no run has an equal partner: all text

  EXPECT_TRUE(scanRefs(std::string(200'000, '`')).empty());
  EXPECT_TRUE(scanRefs(std::string(200'000, '[')).empty());
  EXPECT_EQ(scanRefs(std::string(200'000, '@')).size(), 0u);
  std::string wiki;
  for (int i = 0; i < 20'000; ++i) wiki += "[[a|";
  EXPECT_TRUE(scanRefs(wiki).empty());
  std::string mentions;
  for (int i = 0; i < 20'000; ++i) mentions += " @a";
  // Each "@a" follows a space, so all 20,000 count as mentions.
  EXPECT_EQ(scanRefs(mentions).size(), 20'000u);
}

TEST(ScanRefs, InvalidUtf8CountsAsReplacementCharacters) {
  // Each undecodable byte counts as one UTF-16 unit and the space as a third, so the mention
  // starts at offset 3.
  std::vector<Ref> refs = scanRefs("\xFF\xFE @ana");
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0].start, 3u);
  EXPECT_EQ(refs[0].key, "person:ana");
}

}  // namespace
}  // namespace folian::records
