#include <gtest/gtest.h>

#include "folian/time/todos.h"
#include "records/test_fixtures.h"

namespace folian::time {
namespace {

using records::testing::parseOrDie;
using records::testing::rec;
using records::testing::stateOf;

// Maps a null C string to nullopt so that a table row can leave a bound open.
std::optional<std::string> opt(const char* s) { return s ? std::optional<std::string>(s) : std::nullopt; }

TEST(Rank, BetweenTwoKeysOrAtAnEnd) {
  struct Case {
    const char* a;
    const char* b;
    const char* want;
  } cases[] = {
      {nullptr, nullptr, "a0"},
      {"a0", nullptr, "a1"},
      {nullptr, "a0", "Zz"},
      {"a0", "a1", "a0V"},
      {"a1", "a0", "a2"},        // a not before b: the key after a
      {"a0V", "a1", "a0l"},
      {"a0", "a0V", "a0G"},
      {"az", nullptr, "b00"},    // the integer part grows a digit
      {"Zz", nullptr, "a0"},     // from the negative integers to zero
      {nullptr, "b00", "az"},    // and back
      {nullptr, "Z0", "Yzz"},
      {"a0", "a01", "a00V"},    // a fraction below the other's first digit
      {nullptr, "a0V", "a0"},    // a key with a fraction: its integer part
  };
  for (const Case& c : cases) {
    auto got = rankBetween(opt(c.a), opt(c.b));
    ASSERT_TRUE(got.ok()) << (c.a ? c.a : "-") << " " << (c.b ? c.b : "-") << ": " << got.error().message;
    EXPECT_EQ(*got, c.want) << (c.a ? c.a : "-") << " " << (c.b ? c.b : "-");
    // The strict-between check runs only when b is given and a is absent or before b; the
    // "a1","a0" row, whose answer a2 lies above b, is left out this way.
    if (c.b && (!c.a || std::string(c.a) < c.b)) {
      EXPECT_LT(*got, c.b);
      if (c.a) {
        EXPECT_GT(*got, c.a);
      }
    }
  }
}

TEST(Rank, RefusesMalformedKeysAndExhaustedRanges) {
  struct Case {
    const char* a;
    const char* b;
    const char* message;
  } cases[] = {
      {"0a", nullptr, "invalid rank head 0"},
      {"a", nullptr, "invalid rank a"},         // the integer part is cut short
      {"a10", nullptr, "invalid rank a10"},     // a fraction ending in 0
      {nullptr, "A00000000000000000000000000", "invalid rank A00000000000000000000000000"},
  };
  for (const Case& c : cases) {
    auto got = rankBetween(opt(c.a), opt(c.b));
    ASSERT_FALSE(got.ok()) << c.message;
    EXPECT_EQ(got.error().message, c.message);
  }
  // `largest` is "z" followed by 26 z's, a valid key with no larger integer part after it.
  std::string largest = "z" + std::string(26, 'z');
  auto after = rankBetween(largest, std::nullopt);
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(*after, largest + "V");  // no larger integer: a fraction instead
  auto between = rankBetween("a0", largest);
  ASSERT_TRUE(between.ok());
  // Between a0 and that largest key the answer is the next integer, a1, not a point near the
  // middle.
  EXPECT_EQ(*between, "a1");
}

TEST(Rank, ValidKeysAndDefaultKeys) {
  // The adjacent literals "z" "zzz…" join into one key of 27 z's.
  for (const char* key : {"a0", "a0V", "Zz", "b00", "z" "zzzzzzzzzzzzzzzzzzzzzzzzzz"}) EXPECT_TRUE(isRank(key)) << key;
  for (const char* key : {"", "a", "a10", "0a", "a0-", "A00000000000000000000000000"}) EXPECT_FALSE(isRank(key)) << key;
  // "a0" followed by 65 a's is 67 characters and is refused.
  EXPECT_FALSE(isRank(std::string(65, 'a').insert(0, "a0")));
  // The part of the id after "item:" becomes the fraction: "01hx-y" turns into "01hx0y", is padded
  // with 20 zeros to 26 characters and ends in "V"; thirty k's are cut to 26.
  EXPECT_EQ(defaultRank("item:01hx-y"), "a001hx0y" + std::string(20, '0') + "V");
  EXPECT_EQ(defaultRank("item:" + std::string(30, 'k')), "a0" + std::string(26, 'k') + "V");
  EXPECT_TRUE(isRank(defaultRank("item:01hx-y")));
}

TEST(Rank, SeveralKeysInOrder) {
  auto keys = ranksBetween(std::string("a0"), std::string("a1"), 5);
  ASSERT_TRUE(keys.ok());
  ASSERT_EQ(keys->size(), 5u);
  std::string previous = "a0";
  for (const std::string& k : *keys) {
    // Each key must be strictly greater than the last, starting from a0, and the last must still
    // be below a1.
    EXPECT_GT(k, previous);
    EXPECT_TRUE(isRank(k)) << k;
    previous = k;
  }
  EXPECT_LT(previous, "a1");
  // A request for zero keys succeeds with an empty list even with no bounds given.
  EXPECT_TRUE(ranksBetween(std::nullopt, std::nullopt, 0)->empty());
}

TEST(Rank, TopRankComesBeforeEveryTodoIncludingThoseWithoutKeys) {
  auto state = stateOf({rec("item:b", "item", R"("title":"B","task":{"status":"todo","done":null,"rank":"a3"})"),
                        rec("item:a", "item", R"("title":"A","task":{"status":"todo","done":null})"),
                        rec("item:c", "item", R"("title":"C","task":{"status":"todo","done":null,"rank":"0bad"})")});
  const auto& top = topRank(*state);
  ASSERT_TRUE(top.ok());
  // The smallest key is item:a's default "a0a…V" (item:c's is no key): its
  // integer part comes before it.
  EXPECT_EQ(*top, "a0");
}

TEST(Wording, CutsAndPhrases) {
  EXPECT_EQ(truncate(std::string(32, 'x')), std::string(32, 'x'));
  // 33 characters become 31 plus the ellipsis, so the result is still 32 characters long.
  EXPECT_EQ(truncate(std::string(33, 'x')), std::string(31, 'x') + "…");
  EXPECT_EQ(truncate(std::string(30, 'x') + "  yz"), std::string(30, 'x') + "…");  // trailing space dropped
  EXPECT_EQ(logText(std::string(48, 'x')), std::string(48, 'x'));
  // 30 x's, two spaces and 20 y's make 52 characters; 47 are kept, with the inner spaces, and then
  // the ellipsis, giving 48.
  EXPECT_EQ(logText(std::string(30, 'x') + "  " + std::string(20, 'y')), std::string(30, 'x') + "  " + std::string(15, 'y') + "…");
  EXPECT_EQ(durationText(45), "45 min");
  EXPECT_EQ(durationText(60), "1 h");
  // 65 minutes is one hour and 5 minutes, with the minutes padded to two digits.
  EXPECT_EQ(durationText(65), "1 h 05");
  EXPECT_EQ(dayWord("2026-03-05", "2026-03-05"), "today");
  EXPECT_EQ(dayWord("2026-03-06", "2026-03-05"), "tomorrow");
  EXPECT_EQ(dayWord("2026-03-09", "2026-03-05"), "Mon 9. 3.");
  EXPECT_EQ(whenPhrase(std::nullopt, std::nullopt, "2026-03-05"), "no date");
  // 23:30 plus 60 minutes ends at 00:30, shown with no change of day.
  EXPECT_EQ(whenPhrase(std::string("2026-03-05"), std::string("23:30"), "2026-03-05", 60.0), "today 23:30–00:30");
  EXPECT_EQ(reminderPhrase("2026-03-05T08:00:00", std::string("2026-03-05"), "2026-03-05"), "reminder 08:00");
  EXPECT_EQ(reminderPhrase("2026-03-04T23:00:00", std::string("2026-03-05"), "2026-03-05"),
            "reminder Wed 4. 3. 23:00");
}

TEST(View, StatusesContextAndReminderMoments) {
  auto item = parseOrDie(R"({"id":"item:x","type":"item","slug":"x","title":"X",
    "task":{"status":"waiting","done":null,"day":"2026-03-06","duration":20},
    "links":{"place":"place:home","project":"project:roof"},
    "reminders":[{"offset":-600,"from":"time","key":"r1"}]})");
  TodoView v = toView(item);
  EXPECT_EQ(statusOf(v), "waiting");
  EXPECT_EQ(v.context, "place:home");
  EXPECT_EQ(projectOf(v), "project:roof");
  EXPECT_EQ(placeOf(v), "place:home");
  // Untimed: from 09:00 of its day; 600 minutes before lands the day before.
  EXPECT_EQ(todoReminderAt(v), "2026-03-05T23:00:00");
  EXPECT_EQ(projectPatch(v, std::string("project:garden")), std::nullopt);  // a project of its own stays
  v.done = "2026-03-05T10:00:00";
  EXPECT_EQ(statusOf(v), "done");
  // Done on 2026-03-05, it counts as done within 3 days on 2026-03-07 but not on 2026-03-08.
  EXPECT_TRUE(doneWithin(v, "2026-03-07", 3));
  EXPECT_FALSE(doneWithin(v, "2026-03-08", 3));

  TodoView p = toView(parseOrDie(R"({"id":"item:y","type":"item","slug":"y","title":"Y",
    "task":{"status":"todo","done":null},"links":{"project":"project:roof"}})"));
  EXPECT_EQ(p.context, "project:roof");
  EXPECT_EQ(projectPatch(p, std::string("project:garden")), std::optional<std::optional<std::string>>(std::string("project:garden")));
  EXPECT_EQ(projectPatch(p, std::string("place:home")),
            std::optional<std::optional<std::string>>(std::in_place, std::nullopt));  // the project is cleared
  EXPECT_EQ(projectPatch(p, std::string("project:roof")), std::nullopt);
}

TEST(View, ColourFromTheRecordOrItsIdentifier) {
  EXPECT_EQ(colourOf(parseOrDie(R"({"id":"project:x","color":"teal"})")), "teal");
  // FNV-1a of "a" is 0xe40c292c; modulo 6 that is 4.
  EXPECT_EQ(colourOf(parseOrDie(R"({"id":"a"})")), "teal");
}

}  // namespace
}  // namespace folian::time
