// What the shared case file cannot show: the page index is built once per
// state and follows a new state, an index followed through a few changed
// todos answers exactly like one built afresh, and placing many todos
// between two rows gives keys in selection order strictly between the
// neighbours.
#include "folian/time/todos_page.h"

#include <gtest/gtest.h>

#include <map>

#include "records/test_fixtures.h"
#include "time/todos_page_index.h"

namespace folian::time {
namespace {

using records::testing::rec;
using records::testing::stateOf;

// Builds an "item" record whose title is the id itself and whose task field is the given JSON text
// spliced in unquoted, so `task` must already be a JSON object.
json::Value todo(const std::string& id, const std::string& task) {
  return rec(id, "item", R"("title":")" + id + R"(","task":)" + task);
}

// Runs the today view for the fixed day 2026-03-05 and joins its groups' ids in group order; a
// failed query is recorded as a test failure and gives an empty list, so the test goes on instead
// of stopping.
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
  // The index's address is kept so a later call on the same state can be checked to hand back the
  // same object rather than a new build.
  const PageIndex* index = &pageIndex(*first);
  EXPECT_EQ(todayIds(*first), std::vector<std::string>{"item:a"});
  EXPECT_EQ(&pageIndex(*first), index) << "a second view of the same state reuses its index";

  auto second = stateOf({todo("item:a", R"({"status":"todo","done":null,"day":"2026-03-05"})"),
                         todo("item:b", R"({"status":"todo","done":null,"day":"2026-03-04"})")});
  // In the second state b's day, 2026-03-04, lies before today, so the today view now shows it,
  // and ahead of a.
  EXPECT_EQ(todayIds(*second), (std::vector<std::string>{"item:b", "item:a"}))
      << "b is overdue in the new state";
  // Querying the first state again after the second was indexed checks that indexing a new state
  // leaves what the old state answers untouched.
  EXPECT_EQ(todayIds(*first), std::vector<std::string>{"item:a"})
      << "the old state's views are unchanged";
}

// The index's lists as ids, so that indexes with other slot numbers compare.
std::string describe(const PageIndex& x) {
  std::string out;
  auto list = [&](std::string_view name, const std::vector<int>& ids) {
    out += std::string(name) + ":";
    for (int i : ids) out += " " + x.view(i).id + "(" + x.whenAt(i) + "|" + x.doneDayAt(i) + ")";
    out += "\n";
  };
  auto lists = [&](std::string_view name,
                   const std::unordered_map<std::string, std::vector<int>>& by) {
    // Copying into std::map sorts by key, because two unordered_maps with the same contents may
    // iterate in different orders.
    std::map<std::string, std::vector<int>> sorted(by.begin(), by.end());
    for (const auto& [key, ids] : sorted) list(std::string(name) + " " + key, ids);
  };
  list("open", x.open);
  list("openByWhen", x.openByWhen);
  list("anytime", x.anytime);
  list("done", x.done);
  lists("projectOpen", x.projectOpen);
  lists("placeOpen", x.placeOpen);
  lists("projectDone", x.projectDone);
  lists("placeDone", x.placeDone);
  lists("related", x.related);
  std::map<std::string, std::string> ids;
  x.byId.forEach([&](const std::string& id, int i) {
    ids[id] = x.view(i).text + " " + json::write(x.view(i).record);
  });
  for (const auto& [id, text] : ids) out += "todo " + id + " " + text + "\n";
  return out;
}

TEST(TodosPageIndex, FollowedThroughChangesAnswersLikeAFreshBuild) {
  auto task = [](const std::string& fields) {
    return R"({"status":"todo","done":null)" + fields + "}";
  };
  // No step touches item:z, so its slot is the witness that an index was followed; item:note
  // starts without a task field, which a later step adds.
  auto start = stateOf({
      todo("item:a", task(R"(,"rank":"a1","day":"2026-03-05")")),
      todo("item:b", task(R"(,"rank":"a2","project":"project:p")")),
      todo("item:c", task(R"(,"rank":"a3","context":"place:home")")),
      todo("item:d",
           R"({"status":"done","done":"2026-03-01T09:00:00","rank":"a4","project":"project:p"})"),
      todo("item:e", task(R"(,"rank":"a5","deadline":"2026-03-08")")),
      todo("item:f", task(R"(,"rank":"a6")")),
      todo("item:z", task(R"(,"rank":"b1","project":"project:p","day":"2026-03-03")")),
      rec("item:note", "item", R"("title":"not a todo")"),
  });
  using records::Change;
  // `set` puts the whole new record in the change; `gone` puts an empty Value there, which is what
  // the "delete one" step uses.
  auto set = [](const json::Value& record) {
    return Change{Change::Kind::rec, record["id"].asString(), json::Value(), record};
  };
  auto gone = [](const std::string& id) {
    return Change{Change::Kind::rec, id, json::Value(), json::Value()};
  };
  struct Step {
    std::string name;
    std::vector<Change> changes;
  };
  std::vector<Step> steps = {
      {"add a todo", {set(todo("item:g", task(R"(,"rank":"a0","day":"2026-03-04")")))}},
      {"tick one",
       {set(todo(
           "item:a",
           R"({"status":"done","done":"2026-03-05T10:00:00","rank":"a1","day":"2026-03-05"})"))}},
      {"untick one", {set(todo("item:d", task(R"(,"rank":"a4","project":"project:p")")))}},
      {"move one to the end", {set(todo("item:b", task(R"(,"rank":"a9","project":"project:p")")))}},
      {"move into another project",
       {set(todo("item:c", task(R"(,"rank":"a3","project":"project:q")")))}},
      {"name people and an about",
       {set(rec("item:f", "item",
                R"("title":"f","task":)" + task(R"(,"rank":"a6")") +
                    R"(,"links":{"people":["person:ana","person:bo"],"about":"person:ana"})"))}},
      {"plan a day", {set(todo("item:f", task(R"(,"rank":"a6","day":"2026-03-02")")))}},
      {"take the day off", {set(todo("item:e", task(R"(,"rank":"a5")")))}},
      {"archive one",
       {set(todo("item:g", task(R"(,"rank":"a0","archived":"2026-03-05T11:00:00")")))}},
      {"delete one", {gone("item:b")}},
      {"a note becomes a todo",
       {set(rec("item:note", "item", R"("title":"now a todo","task":)" + task("")))}},
      {"several at once",
       {set(todo("item:h", task(R"(,"rank":"a7")"))), gone("item:f"),
        set(todo("item:e", R"({"status":"done","done":"2026-03-05T12:00:00","rank":"a5"})"))}},
  };
  // Undo: every step's records put back as they were, one step at a time.
  std::vector<records::StatePtr> states{start};
  // Indexing the start state first gives the first step an index to follow.
  pageIndex(*start);
  std::vector<std::vector<Change>> changeSets;
  std::vector<std::string> names;
  for (const Step& step : steps) {
    // Each state comes from the one before it, so states[k] is the state before step k and
    // states[k+1] the one after it.
    states.push_back(records::applyChanges(states.back(), step.changes));
    changeSets.push_back(step.changes);
    names.push_back(step.name);
  }
  // `k-- > 0` tests before it decrements, so k runs from the last step down to 0 without wrapping
  // below zero.
  for (std::size_t k = steps.size(); k-- > 0;) {
    std::vector<Change> back;
    for (const Change& c : steps[k].changes) {
      const json::Value* before = states[k]->getRecord(c.id);
      back.push_back(before ? set(*before) : gone(c.id));
    }
    states.push_back(records::applyChanges(states.back(), back));
    changeSets.push_back(back);
    names.push_back("undo " + steps[k].name);
  }
  auto slotOf = [](const PageIndex& x, const char* id) {
    // Dereferencing find's result takes for granted that the id is indexed, which holds for item:z
    // in every state here.
    return x.slots[static_cast<std::size_t>(*x.byId.find(id))];
  };
  // Every state kept: each index is followed from a copy of the last one.
  for (std::size_t k = 1; k < states.size(); ++k) {
    SCOPED_TRACE(names[k - 1]);
    // The previous state is indexed before this one in every pass, so this state's index has a
    // predecessor to follow.
    const PageIndex& previous = pageIndex(*states[k - 1]);
    const PageIndex& followed = pageIndex(*states[k]);
    // Slot pointers are compared, not contents: an equal pointer shows z's slot was carried over.
    EXPECT_EQ(slotOf(followed, "item:z"), slotOf(previous, "item:z"))
        << "the untouched todo keeps its slot: the index was followed, not rebuilt";
    EXPECT_EQ(describe(followed), describe(buildPageIndex(*states[k])));
  }
  // After the twelve steps and their twelve undos, the last state must describe exactly like a
  // fresh build of start.
  EXPECT_EQ(describe(pageIndex(*states.back())), describe(buildPageIndex(*start)))
      << "undoing every step gives the first todos back";

  // Each state let go once the next is indexed, as a session does: the
  // index then takes the last one's lists over instead of copying them.
  records::StatePtr current = records::applyChanges(start, {set(*start->getRecord("item:z"))});
  const PageIndex::Slot* z = slotOf(pageIndex(*current), "item:z");
  for (std::size_t k = 0; k < changeSets.size(); ++k) {
    SCOPED_TRACE("let go: " + names[k]);
    // Assigning to current drops the only reference to the state before, as the comment above
    // describes.
    current = records::applyChanges(current, changeSets[k]);
    const PageIndex& followed = pageIndex(*current);
    EXPECT_EQ(slotOf(followed, "item:z"), z) << "the untouched todo keeps its slot";
    EXPECT_EQ(describe(followed), describe(buildPageIndex(*current)));
  }

  // Closing the vault lets the kept index go: the next state's index is
  // built afresh (`current` still holds the old slots, so none is reused).
  forgetLastPageIndex();
  auto after = records::applyChanges(current, {set(*start->getRecord("item:a"))});
  // `current` is still alive with its slots, so a fresh build cannot reuse z's slot, and the
  // pointers must differ.
  EXPECT_NE(slotOf(pageIndex(*after), "item:z"), slotOf(pageIndex(*current), "item:z"));
}

TEST(TodosDrop, ManyTodosBetweenTwoRowsTakeOrderedKeysBetweenThem) {
  std::vector<json::Value> recs;
  for (const char* id : {"item:t1", "item:t2", "item:t3", "item:t4", "item:t5"})
    recs.push_back(todo(id, R"({"status":"todo","done":null})"));
  recs.push_back(todo("item:above", R"({"status":"todo","done":null,"rank":"a1"})"));
  recs.push_back(todo("item:below", R"({"status":"todo","done":null,"rank":"a2"})"));
  auto state = stateOf(recs);
  DropRequest req;
  // The selection is out of id order, so output in selection order can be told apart from output
  // in id order.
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
  // Starting from the above row's key makes the first new key lie above a1; the check after the
  // loop keeps the last one below a2.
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
