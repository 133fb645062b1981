/*
 * Tests VaultState snapshots: building one from records and bodies, deriving new ones with
 * applyChanges, and reading records, bodies, etags, version keys and memoized values back. States
 * come from the stateOf and rec fixtures, so each fresh state starts at revision 0, and most tests
 * compare the id order from forEachRecord with an expected list. applyChanges returns a new
 * StatePtr while the old one keeps answering as before, so the tests read old and new snapshots
 * side by side.
 */
#include "folian/records/state.h"

#include <gtest/gtest.h>

#include "folian/records/hash.h"
#include "records/test_fixtures.h"

namespace folian::records {
namespace {

using testing::rec;
using testing::stateOf;

// Wraps two record values as a record Change; a deletion passes a null after, so the id is read
// from whichever side is an object.
Change recChange(const json::Value& before, const json::Value& after) {
  const json::Value& any = after.isObject() ? after : before;
  return Change{Change::Kind::rec, any["id"].asString(), before, after};
}

// Built over several chunks: a later duplicate replaces the earlier record in
// its place, and changes afterwards find, replace and append records.
TEST(MakeState, KeepsStorageOrderAcrossChunksAndReplacesDuplicatesInPlace) {
  std::vector<json::Value> records;
  for (int i = 0; i < 150; ++i) records.push_back(rec("topic:t" + std::to_string(i), "topic"));
  // A 151st record repeats the id topic:t70 with a new title, so the state still holds 150
  // records, and the later value sits at index 70 rather than at the end.
  records.push_back(rec("topic:t70", "topic", R"("title":"Again")"));
  StatePtr s = stateOf(records);
  EXPECT_EQ(s->recordCount(), 150u);
  std::vector<std::string> order;
  s->forEachRecord([&](const Record& r) { order.push_back(r["id"].asString()); });
  ASSERT_EQ(order.size(), 150u);
  EXPECT_EQ(order[70], "topic:t70");
  EXPECT_EQ(order[149], "topic:t149");
  EXPECT_EQ((*s->getRecord("topic:t70"))["title"].asString(), "Again");

  json::Value edited = rec("topic:t130", "topic", R"("title":"Edited")");
  // One call edits topic:t130, appends topic:new and deletes topic:t5: the count stays 150, each
  // record after t5 moves up one place (t6 to index 5, t130 to 129) and the new record goes last.
  StatePtr t = applyChanges(s, {recChange(records[130], edited), recChange(json::Value(), rec("topic:new", "topic")),
                                recChange(records[5], json::Value())});
  order.clear();
  t->forEachRecord([&](const Record& r) { order.push_back(r["id"].asString()); });
  ASSERT_EQ(order.size(), 150u);
  EXPECT_EQ(order[5], "topic:t6");
  EXPECT_EQ(order[129], "topic:t130");
  EXPECT_EQ(order.back(), "topic:new");
  EXPECT_EQ((*t->getRecord("topic:t130"))["title"].asString(), "Edited");
  EXPECT_EQ(t->getRecord("topic:t5"), nullptr);
  EXPECT_NE(t->getRecord("topic:t149"), nullptr);
}

TEST(ApplyChanges, EmptyListKeepsTheSameStateUnlessARevisionIsGiven) {
  StatePtr s = stateOf({rec("topic:a", "topic")});
  // With no changes and no revision the very same pointer comes back; giving a revision forces a
  // new state object with that revision and the same records.
  EXPECT_EQ(applyChanges(s, {}), s);
  StatePtr r = applyChanges(s, {}, 7);
  EXPECT_NE(r, s);
  EXPECT_EQ(r->rev(), 7);
  EXPECT_EQ(r->recordCount(), 1u);
}

TEST(ApplyChanges, SetsAppendsAndDeletesWithoutTouchingTheOldState) {
  json::Value a = rec("topic:a", "topic", R"("title":"A")");
  json::Value b = rec("topic:b", "topic");
  json::Value c = rec("topic:c", "topic");
  StatePtr s = stateOf({a, b}, {{"topic:b", "text"}});
  json::Value a2 = rec("topic:a", "topic", R"("title":"A2")");
  StatePtr t = applyChanges(s, {recChange(a, a2), recChange(json::Value(), c), recChange(b, json::Value())});

  // The revision goes from 0 to 1 for one applyChanges call holding three changes, so it counts
  // calls, not changes.
  EXPECT_EQ(t->rev(), 1);
  std::vector<std::string> order;
  t->forEachRecord([&](const Record& r) { order.push_back(r["id"].asString()); });
  EXPECT_EQ(order, (std::vector<std::string>{"topic:a", "topic:c"}));
  EXPECT_EQ((*t->getRecord("topic:a"))["title"].asString(), "A2");
  EXPECT_EQ(t->getRecord("topic:b"), nullptr);
  // Deleting a record leaves its body to the caller.
  ASSERT_NE(t->body("topic:b"), nullptr);

  // The old snapshot is untouched.
  EXPECT_EQ((*s->getRecord("topic:a"))["title"].asString(), "A");
  EXPECT_NE(s->getRecord("topic:b"), nullptr);
  EXPECT_EQ(s->getRecord("topic:c"), nullptr);
  EXPECT_EQ(s->recordCount(), 2u);
}

TEST(ApplyChanges, BodiesKeepTheirHashInStep) {
  StatePtr s = stateOf({rec("topic:a", "topic")});
  // For a body Change, before and after hold body text rather than records; adding a body also
  // stores its etag, checked here against a fixed expected hash.
  StatePtr t = applyChanges(s, {Change{Change::Kind::body, "topic:a", json::Value(), "hello\n"}});
  ASSERT_NE(t->etag("topic:a"), nullptr);
  EXPECT_EQ(*t->etag("topic:a"), "ce013625030ba8dba906f756967f9e9ca394464a");
  // Removing the body with a null after removes its etag too, and this second call brings the
  // revision to 2.
  StatePtr u = applyChanges(t, {Change{Change::Kind::body, "topic:a", "hello\n", json::Value()}});
  EXPECT_EQ(u->body("topic:a"), nullptr);
  EXPECT_EQ(u->etag("topic:a"), nullptr);
  EXPECT_EQ(u->rev(), 2);
}

TEST(ApplyChanges, ManyUpdatesKeepOrderAndLookupsRight) {
  // Exercises chunk splits, overlay compaction and deletions together.
  std::vector<json::Value> records;
  for (int i = 0; i < 500; ++i) records.push_back(rec("topic:t" + std::to_string(i), "topic"));
  StatePtr s = stateOf(records);
  // Deletes every third record, i = 0, 3, …, 498: 167 calls, each raising the revision by one.
  for (int i = 0; i < 500; i += 3)
    s = applyChanges(s, {recChange(records[i], json::Value())});
  // Then 200 single-record appends, so the final revision is 167 + 200 and the order is the 333
  // survivors followed by the new records.
  for (int i = 0; i < 200; ++i)
    s = applyChanges(s, {recChange(json::Value(), rec("topic:n" + std::to_string(i), "topic"))});
  std::vector<std::string> expected;
  for (int i = 0; i < 500; ++i)
    if (i % 3) expected.push_back("topic:t" + std::to_string(i));
  for (int i = 0; i < 200; ++i) expected.push_back("topic:n" + std::to_string(i));
  std::vector<std::string> order;
  s->forEachRecord([&](const Record& r) { order.push_back(r["id"].asString()); });
  EXPECT_EQ(order, expected);
  EXPECT_EQ(s->recordCount(), expected.size());
  for (const std::string& id : expected) EXPECT_NE(s->getRecord(id), nullptr) << id;
  EXPECT_EQ(s->getRecord("topic:t0"), nullptr);
  EXPECT_EQ(s->rev(), 167 + 200);
}

TEST(VersionKey, ChangesOnlyForTheTypesAsked) {
  json::Value t = rec("topic:a", "topic");
  StatePtr s = stateOf({t, rec("folder:f", "folder")});
  std::string before = versionKey(*s, {"topic"});
  StatePtr folderChanged =
      applyChanges(s, {recChange(rec("folder:f", "folder"), rec("folder:f", "folder", R"("x":1)"))});
  // The key for topic records ignores a folder change but moves when a topic is deleted; a freshly
  // built state holding the same topic record gets a different key as well.
  EXPECT_EQ(versionKey(*folderChanged, {"topic"}), before);
  StatePtr topicDeleted = applyChanges(folderChanged, {recChange(t, json::Value())});
  EXPECT_NE(versionKey(*topicDeleted, {"topic"}), before);
  // A state built from scratch starts a new epoch.
  EXPECT_NE(versionKey(*stateOf({t}), {"topic"}), before);
}

TEST(StateMemo, ComputesOncePerState) {
  StatePtr s = stateOf({rec("topic:a", "topic")});
  int runs = 0;
  auto compute = [&] { return ++runs; };
  // The second call with key "n" returns the cached 1 without running compute; state t holds the
  // same records but runs compute again.
  EXPECT_EQ(s->memo<int>("n", compute), 1);
  EXPECT_EQ(s->memo<int>("n", compute), 1);
  StatePtr t = applyChanges(s, {}, 3);
  EXPECT_EQ(t->memo<int>("n", compute), 2);
}

// The same record entry is shared by states whose bodies differ; each state
// must still answer its own body, before and after the bodies' table is
// rebuilt by many changes.
TEST(BodyOf, AnswersEachStatesOwnBodyForASharedRecord) {
  StatePtr s0 = stateOf({rec("item:a", "item"), rec("item:b", "item")}, {{"item:a", "A"}});
  auto bodyOf = [](const StatePtr& s, std::string_view id) -> std::string {
    const VaultState::BodyEntry* b = s->bodyOf(**s->entry(id));
    return b ? b->text() : "<none>";
  };
  StatePtr s1 = applyChanges(s0, {Change{Change::Kind::body, "item:a", json::Value("A"), json::Value("A2")}});
  StatePtr s2 = applyChanges(s1, {Change{Change::Kind::body, "item:b", json::Value(), json::Value("B")}});
  StatePtr s3 = applyChanges(s2, {Change{Change::Kind::body, "item:a", json::Value("A2"), json::Value()}});
  StatePtr many = s2;
  // Adds 100 bodies for ids with no record, so the bodies' table is rebuilt many times on the way
  // from s2 to many.
  for (int i = 0; i < 100; ++i)
    many = applyChanges(many, {Change{Change::Kind::body, "item:x" + std::to_string(i), json::Value(), json::Value("x")}});
  // Each case pairs a state with the bodies expected for item:a and item:b; s0, many and s3 are
  // read again after other states, so an answer carried over from one state would show up in
  // another.
  struct Case {
    StatePtr state;
    const char* a;
    const char* b;
  } cases[] = {{s0, "A", "<none>"}, {s1, "A2", "<none>"}, {s2, "A2", "B"}, {s3, "<none>", "B"},
               {many, "A2", "B"},   {s0, "A", "<none>"},  {many, "A2", "B"}, {s3, "<none>", "B"}};
  for (const Case& c : cases) {
    EXPECT_EQ(bodyOf(c.state, "item:a"), c.a);
    EXPECT_EQ(bodyOf(c.state, "item:b"), c.b);
  }
}

}  // namespace
}  // namespace folian::records
