/*
 * Tests the folder helpers: the delete plan's sentence for each kind of content, title sorting
 * with caron letters, and cutting titles to a UTF-16 length. Records are written as JSON field
 * text and loaded into a state through the shared record fixtures.
 */
#include "folian/documents/folders.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "records/test_fixtures.h"

namespace folian::documents {
namespace {

using records::testing::rec;
using records::testing::stateOf;

// Builds a folder record. An empty parent becomes JSON null, and extra is spliced in raw as
// further fields, such as a role; the title doubles as the dir value.
json::Value folderRec(const std::string& id, const std::string& title, const std::string& tree,
                      const std::string& parent, const std::string& extra = "") {
  std::string fields = R"("title":")" + title + R"(","tree":")" + tree + R"(","parent":)" +
                       (parent.empty() ? std::string("null") : "\"" + parent + "\"") + R"(,"dir":")" + title +
                       R"(","locked":false)" + (extra.empty() ? "" : "," + extra);
  return rec(id, "folder", fields);
}

json::Value topic(const std::string& id, const std::string& folder) {
  return rec(id, "topic", R"("title":")" + id + R"(","folder":")" + folder + R"(")");
}

// A note record, whose folder sits inside its body rather than at the top level as it does for a
// topic.
json::Value note(const std::string& id, const std::string& folder) {
  return rec(id, "item", R"("title":")" + id + R"(","body":{"folder":")" + folder + R"("})");
}

TEST(DeletePlan, NamesWhereEachKindOfEntryGoes) {
  struct Case {
    const char* name;
    std::vector<json::Value> recs;
    const char* plan;
    // Whether a destination for moved pages is expected; only compared for plans that move pages.
    bool pageDestination;
  };
  // Roots carrying the roles the expected sentences name as destinations: the inbox role receives
  // notes and folders, the topics role receives wiki pages.
  json::Value root = folderRec("folder:root", "Vault", "notes", "", R"("role":"inbox")");
  json::Value topics = folderRec("folder:topics", "Topics", "wiki", "", R"("role":"topics")");
  std::vector<Case> cases = {
      {"one note under the root", {root, folderRec("folder:x", "X", "notes", "folder:root"), note("item:a", "folder:x")},
       "Delete X? Its 1 note moves to Vault.", true},
      {"only folders", {root, folderRec("folder:x", "X", "notes", "folder:root"), folderRec("folder:y", "Y", "notes", "folder:x"),
                        folderRec("folder:z", "Z", "notes", "folder:x")},
       "Delete X? Its 2 folders move to Vault.", true},
      {"a wiki root folder whose pages go to Topics",
       {topics, folderRec("folder:x", "Hobbies", "wiki", ""), topic("topic:a", "folder:x"),
        folderRec("folder:y", "Y", "wiki", "folder:x"), folderRec("folder:z", "Z", "wiki", "folder:x")},
       "Delete Hobbies? Its 1 page moves to Wiki › Topics and its 2 folders to Wiki.", true},
      {"wiki pages with nowhere to go", {folderRec("folder:x", "Hobbies", "wiki", ""), topic("topic:a", "folder:x"), topic("topic:b", "folder:x")},
       "Delete Hobbies? Its 2 pages move to Wiki.", false},
      {"an empty folder", {root, folderRec("folder:x", "X", "notes", "folder:root")}, "Delete X?", true},
  };
  for (const Case& c : cases) {
    records::StatePtr s = stateOf(c.recs);
    const Record* folder = s->getRecord("folder:x");
    ASSERT_NE(folder, nullptr) << c.name;
    DeletePlan plan = deletePlan(*s, *folder);
    EXPECT_EQ(plan.text, c.plan) << c.name;
    // Plans without pages skip this check, so those cases may set either value.
    if (!plan.pages.empty()) {
      EXPECT_EQ(plan.pageDestination.has_value(), c.pageDestination) << c.name;
    }
  }
}

TEST(TitleOrder, PutsCaronLettersAfterTheirBaseLetter) {
  std::vector<std::string> titles = {"Dan", "Čaj", "cvet", "Cesta", "Žaba", "zima", "Šola", "Sova", "Ana"};
  std::sort(titles.begin(), titles.end(), [](const std::string& a, const std::string& b) { return titleLess(a, b); });
  // Each caron letter comes after every word that starts with its base letter, whatever the case:
  // Čaj after cvet, Šola after Sova, Žaba after zima.
  EXPECT_EQ(titles, (std::vector<std::string>{"Ana", "Cesta", "cvet", "Čaj", "Dan", "Sova", "Šola", "zima", "Žaba"}));
}

TEST(CutTitle, CountsUtf16UnitsAndEndsWithAnEllipsis) {
  EXPECT_EQ(cutTitle("Short", 32), "Short");
  EXPECT_EQ(cutTitle(std::string(32, 'a'), 32), std::string(32, 'a'));
  // 32 units fit exactly, so 33 letters are cut to 31 plus the one-unit ellipsis.
  EXPECT_EQ(cutTitle(std::string(33, 'a'), 32), std::string(31, 'a') + "…");
  // A four-byte UTF-8 character needs two UTF-16 units; with three units left before the ellipsis,
  // only ab fits.
  EXPECT_EQ(cutTitle("ab\xF0\x9F\x98\x80" "cd", 4), "ab…");  // the emoji would straddle the cut
}

}  // namespace
}  // namespace folian::documents
