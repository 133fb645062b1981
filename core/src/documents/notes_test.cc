#include "folian/documents/notes.h"

#include <gtest/gtest.h>

#include "records/test_fixtures.h"

namespace folian::documents {
namespace {

using records::testing::rec;
using records::testing::stateOf;

TEST(ImpactOf, CountsRelationsAndListsMentioningPagesApart) {
  records::StatePtr s = stateOf(
      {
          rec("person:ana", "person", R"("handle":"ana")"),
          rec("item:t1", "item", R"("title":"Call @ana","task":{"status":"todo","done":null},"links":{"people":["person:ana"]})"),
          rec("item:t2", "item", R"("title":"Visit","task":{"status":"todo","done":null},"links":{"people":["person:ana"],"about":"person:ana"})"),
          rec("invoice:i", "invoice", R"("billTo":"person:ana")"),
          rec("item:n", "item", R"("title":"Mentions","body":{"folder":"folder:x"})"),
          rec("item:quiet", "item", R"("title":"Quiet","body":{"folder":"folder:x"})"),
          rec("topic:t", "topic", R"("title":"Sources","folder":"folder:w","sources":["person:ana"])"),
          rec("folder:bound", "folder", R"("bind":"person:ana")"),
          rec("item:filed", "item", R"("title":"Filed","body":{"folder":"folder:bound"})"),
      },
      {{"item:n", "Met @ana today"}, {"item:quiet", "Nobody here"}, {"item:t1", "Also @ana"}});
  EXPECT_EQ(json::write(impactOf(*s, "person:ana")),
            R"({"invoices":["invoice:i"],"stays":[],"todos":["item:t1","item:t2"],"bills":[],"projects":[],"people":[],"notes":1,"total":3,)"
            R"("pages":[{"id":"item:n","title":"Mentions"},{"id":"topic:t","title":"Sources"}],"text":false})");
}

// A body that is only a heading equal to the title counts as no text; case, blank lines and
// indentation are ignored. Any further line, or a heading that differs, counts as text. An empty
// body is no text.
TEST(ImpactOf, TellsWhetherANoteOfATodoHoldsMoreThanItsHeading) {
  struct Case {
    const char* body;
    bool text;
  } cases[] = {
      {"# Call Ana\n\n", false},
      {"\n  # call  ana\n", false},
      {"# Call Ana\n\nBring the keys", true},
      {"# Another heading\n", true},
      {"", false},
  };
  for (const Case& c : cases) {
    records::StatePtr s = stateOf(
        {rec("item:x", "item", R"("title":"Call Ana","task":{"status":"todo","done":null},"body":{"folder":"folder:x"})")},
        {{"item:x", c.body}});
    EXPECT_EQ(impactOf(*s, "item:x")["text"].asBool(), c.text) << c.body;
  }
}

// A level-one heading is rewritten only as the first non-blank line, matching the old title
// without regard to case or to accents ("Plán"). The blank lines before it and its CR LF are kept.
// A later heading, a second-level heading, another title or an empty body gives nullopt.
TEST(LeadingHeading, IsRewrittenOnlyWhenItRepeatsTheOldTitle) {
  struct Case {
    const char* body;
    const char* expected;  // nullptr: left alone
  } cases[] = {
      {"# Plan\n\nText", "# Plans\n\nText"},
      {"\n\n  # plan\r\nText", "\n\n  # Plans\r\nText"},
      {"# Plán", "# Plans"},
      {"Intro\n# Plan", nullptr},
      {"## Plan", nullptr},
      {"# Other", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    auto out = retitleHeading(c.body, "Plan", "Plans");
    if (c.expected) {
      ASSERT_TRUE(out.has_value()) << c.body;
      EXPECT_EQ(*out, c.expected);
    } else {
      EXPECT_FALSE(out.has_value()) << c.body;
    }
  }
}

}  // namespace
}  // namespace folian::documents
