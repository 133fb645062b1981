/*
 * Tests for the quick-entry parser and its lookup. One shared set of fixture records feeds
 * quickLookupFromRecords, and its result goes into QuickOptions along with a reference day for
 * parseQuick. The tests check which record claims each tag and handle, and that an accepted name
 * suggestion turns into an @handle link. They also check that unparse quotes a chip's text back
 * into the title, and that very long, oversized or ill-formed input still returns a result.
 */
#include "folian/time/quick.h"

#include <gtest/gtest.h>

#include "folian/time/dateparse.h"

namespace folian::time {
namespace {

using json::Value;

// Two places carry tags that differ only in case, one person is marked isYou, and an item shares
// the handle "alex" with a person.
std::vector<Value> fixtureRecords() {
  // Listed out of creation order: the earlier record must still win the tag.
  return {
      Value::object({{"id", "place:later"},
                     {"type", "place"},
                     {"tag", "home"},
                     {"created", "2026-02-01T00:00:00"}}),
      Value::object({{"id", "place:home"},
                     {"type", "place"},
                     {"tag", "Home"},
                     {"created", "2026-01-01T00:00:00"}}),
      Value::object({{"id", "person:alex"},
                     {"type", "person"},
                     {"title", "Alex Novak"},
                     {"handle", "alex"},
                     {"created", "2026-01-02T00:00:00"}}),
      Value::object({{"id", "person:me"},
                     {"type", "person"},
                     {"title", "Mojca"},
                     {"handle", "mojca"},
                     {"isYou", true},
                     {"created", "2026-01-01T00:00:00"}}),
      Value::object({{"id", "item:x"}, {"type", "item"}, {"title", "Alex"}, {"handle", "alex"}}),
  };
}

// The tag key comes out as "home" even though the winning record spells it "Home". The isYou
// person keeps its handle but is left out of people, and the item does not take "alex" from the
// person.
TEST(QuickLookup, TakesRecordsInCreationOrderAndLeavesOutTheOwner) {
  std::vector<Value> records = fixtureRecords();
  QuickLookup lookup = quickLookupFromRecords(records);
  EXPECT_EQ(lookup.tags.at("home"), "place:home");
  EXPECT_EQ(lookup.handles.at("alex"), "person:alex");
  EXPECT_EQ(lookup.handles.at("mojca"), "person:me");
  ASSERT_EQ(lookup.people.size(), 1u);
  // The title "Alex Novak" gives the short name "Alex".
  EXPECT_EQ(lookup.people[0].shortName, "Alex");
}

// Accepting the suggestion links the person; a second parse has no suggestion.
TEST(QuickEntry, AcceptedSuggestionLinksThePerson) {
  std::vector<Value> records = fixtureRecords();
  QuickLookup lookup = quickLookupFromRecords(records);
  // The options hold the lookup by pointer, so the lookup must outlive every parse that uses these
  // options.
  QuickOptions options{"2026-03-05", &lookup};
  QuickResult first = parseQuick("Lunch with Alex fri", options);
  ASSERT_TRUE(first.suggestion.has_value());
  std::string accepted = acceptSuggestion("Lunch with Alex fri", *first.suggestion);
  EXPECT_EQ(accepted, "Lunch with @alex fri");
  QuickResult second = parseQuick(accepted, options);
  EXPECT_EQ(second.people, std::vector<std::string>{"person:alex"});
  EXPECT_FALSE(second.suggestion.has_value());
  // The reference day 2026-03-05 is a Thursday, so "fri" resolves to the next day.
  EXPECT_EQ(second.day, "2026-03-06");
}

// Unparsing any chip turns its text back into title on the next parse, and
// leaves every other chip as it was.
TEST(QuickEntry, UnparsedChipReturnsToTheTitle) {
  std::vector<Value> records = fixtureRecords();
  QuickLookup lookup = quickLookupFromRecords(records);
  QuickOptions options{"2026-03-05", &lookup};
  const std::string line = "Call 🌿 #home fri 17:00 remind 1h for 45min every week due 9. 3.";
  QuickResult parsed = parseQuick(line, options);
  // Each pass quotes one chip's [start, end) span in the original line and reparses, so exactly
  // one chip should drop out.
  ASSERT_EQ(parsed.chips.size(), 7u);
  for (const QuickChip& chip : parsed.chips) {
    std::string quoted = unparse(line, chip.start, chip.end);
    QuickResult again = parseQuick(quoted, options);
    // The quoted text shows up in the title wrapped in double quotes, and chip.kind labels any
    // failure.
    EXPECT_NE(again.title.find("\"" + chip.raw + "\""), std::string::npos) << chip.kind;
    EXPECT_EQ(again.chips.size(), parsed.chips.size() - 1) << chip.kind;
    // The seven chips here all have different kinds, so no remaining chip may share the unparsed
    // chip's kind.
    for (const QuickChip& other : again.chips) EXPECT_NE(other.kind, chip.kind);
  }
}

TEST(QuickEntry, HostileLinesGiveAResult) {
  std::vector<Value> records = fixtureRecords();
  QuickLookup lookup = quickLookupFromRecords(records);
  QuickOptions options{"2026-03-05", &lookup};
  std::string longLine;
  // 10,000 pieces of 11 bytes make 110,000 bytes, so resize truncates to 100,000 and the 'x' fill
  // is never used.
  for (int i = 0; i < 10'000; ++i) longLine += "Alex 5. 3. ";
  longLine.resize(100'000, 'x');
  QuickResult r = parseQuick(longLine, options);
  EXPECT_EQ(r.day, "2026-03-05");
  EXPECT_TRUE(r.suggestion.has_value());
  // The last chip ends at byte 10, where the first "5. 3." ends.
  EXPECT_EQ(r.chips.back().end, 10u);

  std::string oneToken(100'000, '9');
  // A 100,000-digit count gives no duration, and a lone digit run stays whole in the title.
  EXPECT_EQ(parseQuick("for " + oneToken + "h", options).duration, std::nullopt);
  EXPECT_EQ(parseQuick(oneToken, options).title, oneToken);

  // Ill-formed UTF-8 reaches the core only from native callers; each bad byte reads as U+FFFD.
  QuickResult bad = parseQuick("\xff\xfe fri \xc3", options);
  // Each of \xff, \xfe and the trailing lone \xc3 becomes EF BF BD, and " fri" is taken out as a
  // chip.
  EXPECT_EQ(bad.title, "\xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd");
  // Chip offsets count bytes of the raw input, so "fri" starts at 3 rather than after the wider
  // replacement characters.
  EXPECT_EQ(bad.chips.at(0).start, 3u);

  // The lower-level parsers give nullopt for oversized runs, a bad reference day or a lone invalid
  // byte.
  EXPECT_EQ(parseDay(std::string(100'000, '+'), "2026-03-05"), std::nullopt);
  EXPECT_EQ(parseDay("fri", "not a day"), std::nullopt);
  EXPECT_EQ(parseMonth("\xff", "2026-03-05"), std::nullopt);
  EXPECT_EQ(parseTime(std::string(100'000, '1')), std::nullopt);
  // Too many digits for a finite number of hours: no hours at all.
  EXPECT_EQ(parseHours(oneToken + "h", "2026-03-05").has_value(), false);
  // A null lookup is accepted, and the last day of year 9999 as reference leaves "fri" with no
  // day.
  EXPECT_EQ(parseQuick("fri", QuickOptions{"9999-12-31", nullptr}).day, std::nullopt);
}

}  // namespace
}  // namespace folian::time
