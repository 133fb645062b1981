/*
 * Exercises the operation engine end to end through execOp, using a registry that adds small test
 * operations to the default ones. The EngineTest fixture threads state from call to call and keeps
 * a journal of undoable results that undo and redo look up by transaction id. The tests cover
 * result contents, refusals that leave state untouched, undo and redo merging, the rules on who
 * may write what, ID-number detection, bulk transactions, activity merging, actor labels and
 * registry duplicates.
 */
#include "folian/engine/engine.h"

#include <gtest/gtest.h>

#include "records/test_fixtures.h"

namespace folian::engine {
namespace {

using json::Value;
using records::testing::parseOrDie;
using records::testing::rec;
using records::testing::stateOf;

using Fields = std::vector<std::pair<std::string, std::optional<Value>>>;

// A JSON null member becomes nullopt, so setting a field to null in the test arguments reaches
// patch as an absent value rather than a null value.
Fields fieldsOf(const Value& object) {
  Fields out;
  for (const auto& [k, v] : object.members()) out.emplace_back(k, v.isNull() ? std::nullopt : std::optional<Value>(v));
  return out;
}

// Every toast built here offers undo, which the tests later check on the result.
Outcome toast(std::string text) {
  Outcome o;
  o.toast = Toast{std::move(text), true, std::nullopt};
  return o;
}

// A registry of small operations that exercise the engine's machinery.
Registry testRegistry() {
  Registry r = defaultRegistry();
  // The definition fields run name, label, online, undoable, roles, identifier names, bulk,
  // protected and handler. t.create names "id" as its identifier argument, which is why a bulk
  // step without one is refused.
  r.define({"t.create", "Create", false, true, {"web", "cli"}, {"id"}, true, false,
            [](OpContext& ctx, const Value& a) -> Result<std::optional<Outcome>> {
              auto made = ctx.create(a["record"]);
              if (!made) return made.error();
              // Writing the body in the same call as the create lets the wiki test create a person
              // together with its text.
              if (a["body"].isString()) ctx.setBody(a["record"]["id"].asString(), a["body"].asString());
              ctx.log("created", a["record"]["id"].asString(), "Created");
              return std::optional<Outcome>(toast("Created " + (*made)["title"].asString()));
            }});
  r.define({"t.set", "Edit", false, true, {"web", "cli"}, {}, true, false,
            [](OpContext& ctx, const Value& a) -> Result<std::optional<Outcome>> {
              auto next = ctx.patch(a["id"].asString(), fieldsOf(a["fields"]));
              if (!next) return next.error();
              ctx.log("edited", a["id"].asString(), "Edited");
              return std::optional<Outcome>(toast("Edited"));
            }});
  // Defined with bulk false, so view.bulk refuses it; its handler also returns no outcome, so no
  // toast is produced.
  r.define({"t.body", "Write", false, true, {"web"}, {}, false, false,
            [](OpContext& ctx, const Value& a) -> Result<std::optional<Outcome>> {
              ctx.setBody(a["id"].asString(), a["text"].isString() ? std::optional<std::string>(a["text"].asString())
                                                                   : std::nullopt);
              return std::optional<Outcome>();
            }});
  r.define({"t.delete", "Delete", false, true, {"web", "cli"}, {}, true, false,
            [](OpContext& ctx, const Value& a) -> Result<std::optional<Outcome>> {
              auto gone = ctx.remove(a["id"].asString());
              if (!gone) return gone.error();
              return std::optional<Outcome>(toast("Deleted"));
            }});
  // The patch succeeds and is then thrown away by the error return, which shows that a handler's
  // partial writes never reach the committed state.
  r.define({"t.failLate", "Fail", false, true, {"web", "cli"}, {}, true, false,
            [](OpContext& ctx, const Value& a) -> Result<std::optional<Outcome>> {
              ctx.patch(a["id"].asString(), {{"title", Value("changed")}});
              return OpError::invalid("Refused after a change");
            }});
  // Marked online, so plain view.bulk refuses it and points to view.bulkOnline instead.
  r.define({"t.online", "Sync", true, true, {"web", "cli"}, {}, true, false,
            [](OpContext&, const Value&) -> Result<std::optional<Outcome>> { return std::optional<Outcome>(); }});
  // Not allowed in bulk, which makes it a cheap filler step for the checks on step count and
  // validation order.
  r.define({"t.single", "Merge", false, true, {"web", "cli"}, {}, false, false,
            [](OpContext&, const Value&) -> Result<std::optional<Outcome>> { return std::optional<Outcome>(); }});
  return r;
}

// Built once and shared by all tests, since the Env closure only reads the journal and not the
// registry.
const Registry& registry() {
  static const Registry r = testRegistry();
  return r;
}

class EngineTest : public ::testing::Test {
 protected:
  // Runs a call as the owner (or `who`); on success adopts the state and
  // journals undoable results.
  Result<OpResult> run(const std::string& op, const std::string& args, const std::string& who = "tamsel") {
    // The transaction id and the minute both come from the call counter, so the first call is tx1
    // at minute 01 and tests can predict both.
    OpCall call{"tx" + std::to_string(++n_), op, parseOrDie(args), "2026-12-15T10:" + two(n_) + ":00", Actor{who, {}}};
    // The lookup searches only the journaled results. An id that was never journaled, such as
    // tx999, therefore yields nullptr, which the engine turns into "Undo is no longer available".
    Env env{call.at, call.actor, [this](std::string_view id) -> const OpResult* {
              for (const OpResult& r : journal_)
                if (r.txId == id) return &r;
              return nullptr;
            }};
    // state_ is replaced only on success. A refused call keeps the fixture's state pointer
    // unchanged, which is what the refusal test compares.
    auto done = execOp(registry(), state_, call, env);
    if (!done) return done.error();
    state_ = done->state;
    if (done->result.undoable) journal_.push_back(done->result);
    return done->result;
  }
  // Pads to two digits, for example 1 becomes "01" and 12 stays "12".
  static std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n % 60); }
  const Value& get(const std::string& id) { return *state_->getRecord(id); }

  // Every test starts from a single folder record, which the note and person records below refer
  // to.
  StatePtr state_ = stateOf({rec("folder:f", "folder", R"("title":"F","tree":"notes","parent":null,"dir":"f","locked":false)")});
  std::vector<OpResult> journal_;
  int n_ = 0;
};

// Shared creation arguments for an open task item named "Buy milk", used by most tests.
const char* kTodo = R"({"record":{"id":"item:a","type":"item","slug":"a","title":"Buy milk","task":{"status":"todo","done":null}}})";

// The activity line gains tx, at and actor from the call, and the revision rises by exactly one
// per committed call. The earlier state object still lacks the new record, so committing a call
// does not alter older snapshots.
TEST_F(EngineTest, ResultCarriesChangesActivityAndToast) {
  StatePtr before = state_;
  auto r = run("t.create", kTodo);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->changes.size(), 1u);
  EXPECT_TRUE(r->changes[0].before.isNull());
  EXPECT_TRUE(r->undoable);
  ASSERT_TRUE(r->toast);
  EXPECT_EQ(r->toast->text, "Created Buy milk");
  EXPECT_TRUE(r->toast->undo);
  ASSERT_EQ(r->activity.size(), 1u);
  EXPECT_EQ(json::write(r->activity[0]),
            R"({"verb":"created","subject":"item:a","text":"Created","tx":"tx1","at":"2026-12-15T10:01:00","actor":"tamsel@mac"})");
  EXPECT_EQ(state_->rev(), before->rev() + 1);
  EXPECT_EQ(get("item:a")["createdBy"].asString(), "tamsel@mac");
  EXPECT_EQ(get("item:a")["aliases"].size(), 0u);
  EXPECT_EQ(before->getRecord("item:a"), nullptr);

  // Setting a field to its value still stamps `updated`.
  auto none = run("t.set", R"({"id":"item:a","fields":{"title":"Buy milk"}})");
  // The change comes from the updated and updatedBy stamps that patch always rewrites.
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->changes.empty());

  // A call that changes nothing is not undoable and keeps the very same state.
  StatePtr same = state_;
  // Clearing a body that does not exist is skipped by setBody, so nothing is recorded.
  auto empty = run("t.body", R"({"id":"item:a","text":null})");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->changes.empty());
  EXPECT_FALSE(empty->undoable);
  EXPECT_EQ(same, state_);
  EXPECT_EQ(state_->rev(), same->rev());
}

// Each case is refused without touching state_. The cases include refusals raised after the
// handler ran, such as the title, facet and time checks on the patched item, and the late failure
// from t.failLate.
TEST_F(EngineTest, RefusalsLeaveTheStateAlone) {
  ASSERT_TRUE(run("t.create", kTodo).ok());
  StatePtr before = state_;
  struct Case {
    const char* op;
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"nope", "{}", "Unknown op nope"},
      {"t.set", "[1]", "Op arguments must be an object"},
      {"t.failLate", R"({"id":"item:a"})", "Refused after a change"},
      {"t.set", R"({"id":"item:zz","fields":{}})", "Record not found"},
      {"t.create", kTodo, "item:a already exists"},
      {"t.set", R"({"id":"item:a","fields":{"title":""}})", "An item needs a title"},
      {"t.set", R"({"id":"item:a","fields":{"task":null}})", "item:a needs a body, task, time or reminder; remove it with item.delete"},
      {"t.set", R"({"id":"item:a","fields":{"task":{"status":"todo","done":null,"day":"2026-12-16"},"time":{"start":"2026-12-16T10:00","end":"2026-12-16T11:00","allDay":false,"source":"orvo"}}})",
       "item:a has a time, so its task can't also hold a day"},
  };
  for (const Case& c : cases) {
    auto r = run(c.op, c.args);
    ASSERT_FALSE(r.ok()) << c.op << " " << c.args;
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(state_, before) << c.message;
  }
}

// The record is created with an alternative id under ids, and a later call addressed by that
// alternative id edits the primary record.
TEST_F(EngineTest, AliasIdentifiersAreResolvedBeforeTheCallRuns) {
  ASSERT_TRUE(run("t.create", R"({"record":{"id":"item:a","type":"item","slug":"a","title":"T","ids":["item:old"],"task":{"status":"todo","done":null}}})").ok());
  auto r = run("t.set", R"({"id":"item:old","fields":{"title":"Renamed"}})");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(get("item:a")["title"].asString(), "Renamed");
}

// Undoing the first rename finds the title already changed by a later call, so the title is kept
// and the result has no changes. The toast counts the one kept field.
TEST_F(EngineTest, UndoKeepsWhatChangedSince) {
  ASSERT_TRUE(run("t.create", kTodo).ok());
  std::string rename1 = run("t.set", R"({"id":"item:a","fields":{"title":"Buy oat milk"}})")->txId;
  ASSERT_TRUE(run("t.set", R"({"id":"item:a","fields":{"title":"Buy soy milk"}})").ok());
  auto undo = run("undo", R"({"txId":")" + rename1 + R"("})");
  ASSERT_TRUE(undo.ok());
  EXPECT_TRUE(undo->changes.empty());
  EXPECT_EQ(undo->toast->text, "Undone: Edited · 1 field changed since; kept");
  EXPECT_EQ(get("item:a")["title"].asString(), "Buy soy milk");

  // A status change undone while the title changed since: the status goes
  // back, the title stays.
  std::string done = run("t.set", R"({"id":"item:a","fields":{"task":{"status":"done","done":"2026-12-15T10:00"}}})")->txId;
  ASSERT_TRUE(run("t.set", R"({"id":"item:a","fields":{"title":"Milk"}})").ok());
  auto undoDone = run("undo", R"({"txId":")" + done + R"("})");
  ASSERT_TRUE(undoDone.ok());
  EXPECT_EQ(get("item:a")["task"]["status"].asString(), "todo");
  EXPECT_TRUE(get("item:a")["task"]["done"].isNull());
  EXPECT_EQ(get("item:a")["title"].asString(), "Milk");
  EXPECT_EQ(undoDone->toast->text, "Undone: Edited");
  ASSERT_EQ(undoDone->activity.size(), 1u);
  EXPECT_EQ(undoDone->activity[0]["verb"].asString(), "undid");

  auto redo = run("redo", R"({"txId":")" + done + R"("})");
  ASSERT_TRUE(redo.ok());
  EXPECT_EQ(get("item:a")["task"]["status"].asString(), "done");
  EXPECT_EQ(redo->toast->text, "Redone: Edited");
  EXPECT_TRUE(redo->activity.empty());
}

// Undoing a creation removes the record even though a later edit touched it. Undoing that edit
// afterwards finds no record to restore, so it reports its field as kept and changes nothing.
TEST_F(EngineTest, UndoOfCreationAndOfEditsToDeletedRecords) {
  std::string made = run("t.create", kTodo)->txId;
  std::string edit = run("t.set", R"({"id":"item:a","fields":{"title":"Edited"}})")->txId;
  auto undoMade = run("undo", R"({"txId":")" + made + R"("})");
  ASSERT_TRUE(undoMade.ok());
  EXPECT_EQ(state_->getRecord("item:a"), nullptr);  // deleted although edited since

  auto undoEdit = run("undo", R"({"txId":")" + edit + R"("})");
  ASSERT_TRUE(undoEdit.ok());
  EXPECT_TRUE(undoEdit->changes.empty());
  EXPECT_EQ(undoEdit->toast->text, "Undone: Edited · 1 field changed since; kept");

  auto gone = run("undo", R"({"txId":"tx999"})");
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().code, ErrorCode::notFound);
  EXPECT_EQ(gone.error().message, "Undo is no longer available");
}

// Reminder lists are merged by key rather than replaced. The undone call dropped b, so b returns
// and is appended at the end. a was changed since, so it keeps the later value, and c was added
// since, so it stays.
TEST_F(EngineTest, RemindersMergeByKey) {
  ASSERT_TRUE(run("t.create", R"({"record":{"id":"item:r","type":"item","slug":"r","title":"R","reminders":[{"key":"a","at":"1"},{"key":"b","at":"2"}]}})").ok());
  std::string change = run("t.set", R"({"id":"item:r","fields":{"reminders":[{"key":"a","at":"1"}]}})")->txId;
  ASSERT_TRUE(run("t.set", R"({"id":"item:r","fields":{"reminders":[{"key":"a","at":"9"},{"key":"c","at":"3"}]}})").ok());
  ASSERT_TRUE(run("undo", R"({"txId":")" + change + R"("})").ok());
  // b comes back, c added since survives, a changed since is kept as is.
  EXPECT_EQ(json::write(get("item:r")["reminders"]), R"([{"key":"a","at":"9"},{"key":"c","at":"3"},{"key":"b","at":"2"}])");
}

// A body written by the actor "rule" sets body.outside on the record, and the owner's later
// rewrite of the body facet without the flag leaves it set.
TEST_F(EngineTest, BodiesFromOthersAreFlaggedOutside) {
  const char* note = R"({"record":{"id":"item:n","type":"item","slug":"n","title":"N","body":{"folder":"folder:f"}},"body":"hi"})";
  ASSERT_TRUE(run("t.create", note).ok());
  EXPECT_FALSE(get("item:n")["body"]["outside"].asBool());
  ASSERT_TRUE(run("t.body", R"({"id":"item:n","text":"from a rule"})", "rule").ok());
  EXPECT_TRUE(get("item:n")["body"]["outside"].asBool());
  // The owner rewriting the facet without the flag does not clear it.
  ASSERT_TRUE(run("t.set", R"({"id":"item:n","fields":{"body":{"folder":"folder:f"}}})").ok());
  EXPECT_TRUE(get("item:n")["body"]["outside"].asBool());
}

// After the person is created, only the "agent/wiki" actor may write its body. The owner can still
// edit its fields and delete it, and the wiki agent is refused on records that are not wiki
// records.
TEST_F(EngineTest, WikiTextIsTheWikiAgentsAlone) {
  const char* person = R"({"record":{"id":"person:ana","type":"person","slug":"ana","title":"Ana","folder":"folder:f","handle":"ana"},"body":"About Ana"})";
  ASSERT_TRUE(run("t.create", person).ok());  // created with its text in one call
  auto edit = run("t.body", R"({"id":"person:ana","text":"Owner text"})");
  ASSERT_FALSE(edit.ok());
  EXPECT_EQ(edit.error().code, ErrorCode::forbidden);
  EXPECT_EQ(edit.error().message, "Wiki text is written by the wiki agent. Write a note instead.");
  EXPECT_TRUE(run("t.set", R"({"id":"person:ana","fields":{"role":"Beekeeper"}})").ok());

  EXPECT_TRUE(run("t.body", R"({"id":"person:ana","text":"Agent text"})", "agent/wiki").ok());
  ASSERT_TRUE(run("t.create", kTodo).ok());
  auto stray = run("t.set", R"({"id":"item:a","fields":{"title":"x"}})", "agent/wiki");
  ASSERT_FALSE(stray.ok());
  EXPECT_EQ(stray.error().message, "The wiki agent writes only the wiki, not item:a");
  EXPECT_TRUE(run("t.delete", R"({"id":"person:ana"})").ok());
}

// The refusal names the offending field in error().field. The same text with only the final digit
// changed is accepted, and a short description on an org holding a tax number is also refused.
TEST_F(EngineTest, IdNumbersAreRefusedOnPeopleAndOrganizations) {
  ASSERT_TRUE(run("t.create", R"({"record":{"id":"person:p","type":"person","slug":"p","title":"P","folder":"folder:f","handle":"p"}})").ok());
  auto valid = run("t.set", R"({"id":"person:p","fields":{"importNote":"EMŠO 0101990500003"}})");
  ASSERT_FALSE(valid.ok());
  EXPECT_EQ(valid.error().message, "ID numbers aren't stored in Orvo");
  EXPECT_EQ(valid.error().field.value_or(""), "importNote");
  EXPECT_TRUE(run("t.set", R"({"id":"person:p","fields":{"importNote":"EMŠO 0101990500004"}})").ok());
  ASSERT_TRUE(run("t.create", R"({"record":{"id":"org:o","type":"org","slug":"o","title":"O","folder":"folder:f","handle":"o","taxId":"SI12345678"}})").ok());
  EXPECT_FALSE(run("t.set", R"({"id":"org:o","fields":{"short":"VAT SI12345678"}})").ok());
}

// Each case states whether holdsIdNumber must flag the text, and the inline notes name the
// boundary each near miss checks.
TEST(IdNumbers, RulesOnHitsAndNearMisses) {
  struct Case {
    const char* text;
    bool hit;
  };
  const Case cases[] = {
      {"Passport no. 12345678", true},
      {"passport: AB 1234567", true},
      {"Potni list št. 1234567", true},
      {"osebna izkaznica 00123456", true},
      {"ID-card #123456", true},
      {"passport 12345", false},             // too few digits
      {"passport 1234567890", false},        // too many: no digit may follow
      {"davčna številka: SI 12345678", true},
      {"Davčna št 12 34 56 78", true},
      {"DŠ 12345678", true},
      {"ADŠ 12345678", false},               // DŠ inside a word
      {"VAT ID SI-12345678", true},
      {"tax_id=12345678", true},
      {"tax number 1234567", false},
      {"matična številka 1234567", true},
      {"MŠ: 1234567890", true},
      {"reg. no 123456", false},
      {"SI12345678", true},
      {"si12345678", false},                 // case-sensitive
      {"ISI12345678", false},
      {"SI123456789", false},
      {"taxNo: \"12345\"", true},
      {"regno 1 2 3 4 5", true},
      {"mytaxno 12345", false},
      {"davčni zavezanec 12345", false},     // another word before the number
      {"Davčna: 12345", true},
      {"0101990500003", true},
      {"01-01990500003", true},
      {"0101990500004", false},
      {"10101990500003", false},             // 14 digits
      {"3201990500003", false},              // day 32
      {"Call 041 123 456", false},
      {"Ljubljana, Slovenija", false},
  };
  for (const Case& c : cases) EXPECT_EQ(holdsIdNumber(c.text), c.hit) << c.text;
}

// Both edits commit as one transaction with two changes, and a single undo reverts both titles.
// The bell character is dropped from the label, which is then cut to 39 characters followed by an
// ellipsis.
TEST_F(EngineTest, BulkRunsStepsAsOneUndoableTransaction) {
  ASSERT_TRUE(run("t.create", kTodo).ok());
  ASSERT_TRUE(run("t.create", R"({"record":{"id":"item:b","type":"item","slug":"b","title":"B","task":{"status":"todo","done":null}}})").ok());
  auto bulk = run("view.bulk", R"({"label":"Move\u0007 2 todos to a place with a rather long name indeed","steps":[
      {"op":"t.set","args":{"id":"item:a","fields":{"title":"A2"}}},
      {"op":"t.set","args":{"id":"item:b","fields":{"title":"B2"}}}]})");
  ASSERT_TRUE(bulk.ok()) << bulk.error().message;
  EXPECT_EQ(bulk->changes.size(), 2u);
  EXPECT_EQ(bulk->toast->text, "Move 2 todos to a place with a rather l…");
  ASSERT_TRUE(run("undo", R"({"txId":")" + bulk->txId + R"("})").ok());
  EXPECT_EQ(get("item:a")["title"].asString(), "Buy milk");
  EXPECT_EQ(get("item:b")["title"].asString(), "B");

  // 1001 steps are one more than the limit the refusal message states.
  std::string many = R"({"steps":[)";
  for (int i = 0; i < 1001; ++i) many += std::string(i ? "," : "") + R"({"op":"t.single","args":{}})";
  many += "]}";
  struct Case {
    std::string op, args, message;
  };
  const Case cases[] = {
      {"view.bulk", R"({"steps":[]})", "Nothing selected"},
      {"view.bulk", many, "Select at most 1.000"},
      {"view.bulk", R"({"steps":[{"op":"t.single","args":{}}]})", "Merge can't run on several at once"},
      {"view.bulk", R"({"steps":[{"op":"t.body","args":{"id":"item:a"}}]})", "Write can't run on several at once"},
      {"view.bulk", R"({"steps":[{"op":"undo","args":{}}]})", "Undo can't run on several at once"},
      {"view.bulk", R"({"steps":[{"op":"t.create","args":{}}]})", "t.create needs id"},
      // Names and generated identifiers of every step are checked before any
      // step is expanded, refused or run.
      {"view.bulk", R"({"steps":[{"op":"t.single","args":{}},{"op":"nope","args":{}}]})", "Unknown op nope"},
      {"view.bulk", R"({"steps":[{"op":"t.online","args":{}},{"op":"t.create","args":{}}]})", "t.create needs id"},
      {"view.bulk", R"({"steps":[{"op":"t.failLate","args":{"id":"item:a"}},{"op":"nope","args":{}}]})", "Unknown op nope"},
      {"view.bulk", R"({"steps":[{"op":"t.online","args":{}}]})", "Use view.bulkOnline"},
      {"view.bulkOnline", R"({"steps":[{"op":"t.set","args":{"id":"item:a","fields":{}}}]})", "Use view.bulk"},
  };
  // The expected messages show that every step's name and identifier arguments are checked before
  // any step runs. A later unknown op is therefore reported even when an earlier step would fail
  // or is not allowed in bulk.
  for (const Case& c : cases) {
    auto r = run(c.op, c.args);
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.error().message, c.message);
  }
}

// Lines with the same verb, subject and text merge when they fall within five minutes of each
// other, and the merged line keeps the later time. The first pair is 4 min 59 s apart across a
// month boundary and merges. The next edit is 5 min 1 s later and stays separate, as do the lines
// with a different text or verb, which gives 4 lines.
TEST(Activity, RepeatedEditsWithinFiveMinutesMerge) {
  auto line = [](const char* verb, const char* at, const char* text = "Edited") {
    return Value::object({{"verb", verb}, {"subject", "item:a"}, {"text", text}, {"tx", "t"}, {"at", at}, {"actor", "tamsel@mac"}});
  };
  Value log = appendActivity(Value(json::Array{}), {line("edited", "2026-02-28T23:58:00")});
  log = appendActivity(log, {line("edited", "2026-03-01T00:02:59")});  // across a month end
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(log.items()[0]["at"].asString(), "2026-03-01T00:02:59");
  log = appendActivity(log, {line("edited", "2026-03-01T00:08:00")});
  log = appendActivity(log, {line("edited", "2026-03-01T00:09:00", "Other")});
  log = appendActivity(log, {line("renamed", "2026-03-01T00:09:30")});
  EXPECT_EQ(log.size(), 4u);

  std::vector<Value> lots;
  // Appending 5003 lines to the existing 4 leaves the log capped at 5000 entries.
  for (int i = 0; i < 5003; ++i) lots.push_back(line("created", "2026-03-01T00:00"));
  EXPECT_EQ(appendActivity(log, lots).size(), 5000u);
}

// With no device the label gets an "@mac" suffix, the "cli" device uses a slash, and any other
// device uses "@". Agent actors keep their name unchanged whatever device is given.
TEST(Actors, Labels) {
  EXPECT_EQ(actorLabel(Actor{"tamsel", {}}), "tamsel@mac");
  EXPECT_EQ(actorLabel(Actor{"tamsel", std::string("cli")}), "tamsel/cli");
  EXPECT_EQ(actorLabel(Actor{"tamsel", std::string("studio")}), "tamsel@studio");
  EXPECT_EQ(actorLabel(Actor{"agent/wiki", std::string("x")}), "agent/wiki");
}

// define returns no error for a new name and an error message for a repeated one. alias succeeds
// for a name already defined, and find then resolves the new name.
TEST(Registry, NamesAreDefinedOnce) {
  Registry r;
  EXPECT_FALSE(r.define({"a.b", "A", false, false, {}, {}, false, false, nullptr}));
  auto again = r.define({"a.b", "A", false, false, {}, {}, false, false, nullptr});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->message, "op a.b defined twice");
  EXPECT_FALSE(r.alias("a.c", "a.b", false));
  EXPECT_FALSE(r.find("a.c")->bulk);
}

}  // namespace
}  // namespace folian::engine
