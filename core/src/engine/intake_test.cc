/*
 * Runs operations from the default registry through execOp on small in-memory vault states built
 * from record fixtures, then checks the records, activity texts, toasts and errors they produce.
 * The runOn helper wraps each call in an OpCall and Env with a fixed timestamp and a transaction
 * id of "tx-" plus the operation name. The ids are predictable, so a later undo can ask its
 * journal callback for an earlier result by that id. Each test builds its own state and never
 * shares one with another test.
 */
#include <gtest/gtest.h>

#include <set>

#include "folian/engine/catalogue.h"
#include "folian/engine/engine.h"
#include "records/test_fixtures.h"

namespace folian::engine {
namespace {

using json::Value;
using records::testing::parseOrDie;
using records::testing::rec;
using records::testing::stateOf;

// The journal defaults to none; pass one only when the operation has to look up an earlier
// transaction by its id, as undo does below.
Result<Executed> runOn(const StatePtr& state, const std::string& op, const std::string& args,
                       const std::string& who = "tamsel", Journal journal = nullptr) {
  OpCall call{"tx-" + op, op, parseOrDie(args), "2026-12-15T09:30:00", Actor{who, {}}};
  Env env{call.at, call.actor, std::move(journal)};
  return execOp(defaultRegistry(), state, call, env);
}

// Each listed name must be both in the registry and in the catalogue, with the same label and the
// same undoable flag.
TEST(Catalogue, RegistersOnlyWhatItCanRun) {
  for (const char* name : {"undo", "redo", "view.bulk", "view.bulkOnline", "agent.apply", "proposal.create",
                           "proposal.classify", "proposal.approve", "proposal.reject", "manual.apply",
                           "notes.property.set"}) {
    const OpDef* def = defaultRegistry().find(name);
    ASSERT_NE(def, nullptr) << name;
    const CatalogueEntry* entry = catalogueEntry(name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(def->label, entry->label);
    EXPECT_EQ(def->undoable, entry->undoable) << name;
  }
  EXPECT_EQ(defaultRegistry().find("calendar.replace"), nullptr);  // arrives with its own exec
  // The two copies: task.move drops the bulk flag, task.setStatus keeps none.
  EXPECT_TRUE(defaultRegistry().find("todo.move")->bulk);
  EXPECT_FALSE(defaultRegistry().find("task.move")->bulk);
  EXPECT_EQ(defaultRegistry().find("task.setStatus")->ids, std::vector<std::string>{"nextId"});
  EXPECT_TRUE(defaultRegistry().find("proposal.approve")->isProtected);
  EXPECT_TRUE(catalogueEntry("todo.toggle")->bulk);
  std::set<std::string_view> names;
  // insert(...).second is false on a repeated name, so every duplicate catalogue entry fails the
  // test and is reported by name.
  for (const CatalogueEntry& e : catalogue()) EXPECT_TRUE(names.insert(e.name).second) << e.name;
}

// The properties text is spliced raw into the item's body JSON, so the caller must pass a valid
// JSON array.
StatePtr noteState(const std::string& properties) {
  return stateOf({rec("folder:f", "folder", R"("title":"F","tree":"notes","parent":null,"dir":"f","locked":false)"),
                  rec("item:n", "item", R"("title":"N","body":{"folder":"folder:f","properties":)" + properties + "}")});
}

// The base is the entry as the caller last saw it; a matching base lets the property replace the
// entry, and leaving out the property removes it.
TEST(NotesPropertySet, ReplacesAddsAndRemovesAgainstTheBaseSeen) {
  StatePtr s = noteState(R"([{"id":"due","name":"Due","type":"date","value":"2026-12-20"}])");
  auto edit = runOn(s, "notes.property.set",
                    R"({"id":"item:n","key":"due","base":{"id":"due","name":"Due","type":"date","value":"2026-12-20"},
                        "property":{"id":"due","name":"Due","type":"date","value":"2026-12-24"}})");
  ASSERT_TRUE(edit.ok()) << edit.error().message;
  EXPECT_EQ((*edit->state->getRecord("item:n"))["body"]["properties"].items()[0]["value"].asString(), "2026-12-24");
  EXPECT_EQ(edit->result.activity[0]["text"].asString(), "Updated property Due");

  // Runs on s again, which the first call did not change, so the base still matches; the call has
  // no "property" member, so the entry under "due" is removed.
  auto removed = runOn(s, "notes.property.set",
                       R"({"id":"item:n","key":"due","base":{"id":"due","name":"Due","type":"date","value":"2026-12-20"}})");
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ((*removed->state->getRecord("item:n"))["body"]["properties"].size(), 0u);
  EXPECT_EQ(removed->result.activity[0]["text"].asString(), "Removed note property");

  struct Case {
    std::string args;
    ErrorCode code;
    const char* message;
  };
  // Builds 100 checkbox properties, p0 through p99, so that adding one more under a new key runs
  // into the limit.
  std::string full = "[";
  for (int i = 0; i < 100; ++i)
    full += std::string(i ? "," : "") + R"({"id":"p)" + std::to_string(i) + R"(","name":"P)" + std::to_string(i) + R"(","type":"checkbox","value":false})";
  full += "]";
  // Three rejections. A null base while "due" exists is a conflict. A property whose id differs
  // from the key is invalid. An id naming the folder rather than the item is not found.
  const Case cases[] = {
      {R"({"id":"item:n","key":"due","base":null,"property":{"id":"due","name":"Due","type":"date","value":"2026-12-24"}})",
       ErrorCode::conflict, "This property changed in another window. Your draft is still here."},
      {R"({"id":"item:n","key":"due","base":{"id":"due","name":"Due","type":"date","value":"2026-12-20"},"property":{"id":"other","name":"Due","type":"date","value":"2026-12-24"}})",
       ErrorCode::invalid, "Invalid property"},
      {R"({"id":"folder:f","key":"x","base":null,"property":{"id":"x","name":"X","type":"text","value":""}})",
       ErrorCode::notFound, "Note not found"},
  };
  for (const Case& c : cases) {
    auto r = runOn(s, "notes.property.set", c.args);
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.error().code, c.code);
    EXPECT_EQ(r.error().message, c.message);
  }
  auto tooMany = runOn(noteState(full), "notes.property.set",
                       R"({"id":"item:n","key":"new","base":null,"property":{"id":"new","name":"New","type":"text","value":""}})");
  ASSERT_FALSE(tooMany.ok());
  EXPECT_EQ(tooMany.error().message, "A note can have up to 100 properties");
}

// Each proposal's single call rejects the other. Approving a runs that reject on b, and one undo
// of the approval reopens both.
TEST(ProposalApprove, RunsItsCallsAsOneTransactionAndUndoRevertsAll) {
  StatePtr s = stateOf({
      rec("proposal:a", "proposal", R"("title":null,"source":"import","summary":"Tidy","status":"open","ops":[{"op":"proposal.reject","args":{"id":"proposal:b"}}])"),
      rec("proposal:b", "proposal", R"("title":null,"source":"import","summary":"Old","status":"open","ops":[{"op":"proposal.reject","args":{"id":"proposal:a"}}])"),
  });
  auto approved = runOn(s, "proposal.approve", R"({"id":"proposal:a"})");
  ASSERT_TRUE(approved.ok()) << approved.error().message;
  EXPECT_EQ((*approved->state->getRecord("proposal:a"))["status"].asString(), "approved");
  EXPECT_EQ((*approved->state->getRecord("proposal:b"))["status"].asString(), "rejected");
  EXPECT_EQ(approved->result.toast->text, "Approved: Tidy");

  // The journal lambda holds journaled by reference and returns it only for its own txId, so
  // journaled must outlive the undo call.
  OpResult journaled = approved->result;
  auto undone = runOn(approved->state, "undo", R"({"txId":"tx-proposal.approve"})", "tamsel",
                      [&](std::string_view id) { return id == journaled.txId ? &journaled : nullptr; });
  ASSERT_TRUE(undone.ok());
  EXPECT_EQ((*undone->state->getRecord("proposal:a"))["status"].asString(), "open");
  EXPECT_EQ((*undone->state->getRecord("proposal:b"))["status"].asString(), "open");
  // After the undo, a is left with no "decided" member.
  EXPECT_EQ((*undone->state->getRecord("proposal:a")).find("decided"), nullptr);

  // The only list names index 3, while the proposal holds a single call.
  auto only = runOn(s, "proposal.approve", R"({"id":"proposal:a","only":[3]})");
  ASSERT_FALSE(only.ok());
  EXPECT_EQ(only.error().message, "Nothing to approve");
}

// An actor named agent/wiki may not run proposal.reject, and the batch fails as a whole instead of
// running its other calls.
TEST(AgentApply, TheWikiAgentsBatchFailsWholeOutsideTheWiki) {
  StatePtr s = stateOf({rec("proposal:b", "proposal", R"("title":null,"source":"import","summary":"S","status":"open","ops":[])")});
  auto r = runOn(s, "agent.apply", R"({"calls":[{"op":"proposal.reject","args":{"id":"proposal:b"}}]})", "agent/wiki");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "Agents can't run proposal.reject");
}

}  // namespace
}  // namespace folian::engine
