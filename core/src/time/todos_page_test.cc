// What the shared case file cannot show: the page index is built once per
// state and follows a new state, and placing many todos between two rows
// gives keys in selection order strictly between the neighbours.
#include <gtest/gtest.h>

#include "folian/time/todos_page.h"
#include "records/test_fixtures.h"
#include "time/todos_page_index.h"

namespace folian::time {
namespace {

using records::testing::rec;
using records::testing::stateOf;

json::Value todo(const std::string& id, const std::string& task) {
  return rec(id, "item", R"("title":")" + id + R"(","task":)" + task);
}

std::vector<std::string> todayIds(const records::VaultState& state) {
  PageQuery q;
  q.view = "today";
  q.today = "2026-03-05";
  auto groups = todosPage(state, q);
  EXPECT_TRUE(groups.ok());
  std::vector<std::string> ids;
  if (groups.ok())
    for (const PageGroup& g : *groups) ids.insert(ids.end(), g.ids.begin(), g.ids.end());
  return ids;
}

TEST(TodosPageIndex, IsBuiltOncePerStateAndFollowsANewOne) {
  auto first = stateOf({todo("item:a", R"({"status":"todo","done":null,"day":"2026-03-05"})"),
                        todo("item:b", R"({"status":"todo","done":null,"day":"2026-03-09"})")});
  const PageIndex* index = &pageIndex(*first);
  EXPECT_EQ(todayIds(*first), std::vector<std::string>{"item:a"});
  EXPECT_EQ(&pageIndex(*first), index) << "a second view of the same state reuses its index";

  auto second = stateOf({todo("item:a", R"({"status":"todo","done":null,"day":"2026-03-05"})"),
                         todo("item:b", R"({"status":"todo","done":null,"day":"2026-03-04"})")});
  EXPECT_EQ(todayIds(*second), (std::vector<std::string>{"item:b", "item:a"})) << "b is overdue in the new state";
  EXPECT_EQ(todayIds(*first), std::vector<std::string>{"item:a"}) << "the old state's views are unchanged";
}

TEST(TodosDrop, ManyTodosBetweenTwoRowsTakeOrderedKeysBetweenThem) {
  std::vector<json::Value> recs;
  for (const char* id : {"item:t1", "item:t2", "item:t3", "item:t4", "item:t5"})
    recs.push_back(todo(id, R"({"status":"todo","done":null})"));
  recs.push_back(todo("item:above", R"({"status":"todo","done":null,"rank":"a1"})"));
  recs.push_back(todo("item:below", R"({"status":"todo","done":null,"rank":"a2"})"));
  auto state = stateOf(recs);
  DropRequest req;
  req.ids = {"item:t4", "item:t1", "item:t5", "item:t2", "item:t3"};
  req.drop = "keep:all";
  req.from = "all";
  req.after = "item:above";
  req.before = "item:below";
  req.today = "2026-03-05";
  req.now = "2026-03-05T12:00:00";
  auto plan = planDrop(*state, req);
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  ASSERT_EQ(plan->ops.size(), req.ids.size());
  std::string previous = "a1";
  for (std::size_t k = 0; k < plan->ops.size(); ++k) {
    const json::Value& args = plan->ops[k].args;
    EXPECT_EQ(args["id"].asString(), req.ids[k]) << "operations follow the selection order";
    const std::string& key = args["rank"].asString();
    EXPECT_TRUE(isRank(key)) << key;
    EXPECT_LT(previous, key);
    previous = key;
  }
  EXPECT_LT(previous, "a2");
  EXPECT_EQ(plan->done, "Moved 5 todos");
}

}  // namespace
}  // namespace folian::time
