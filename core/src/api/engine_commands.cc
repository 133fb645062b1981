// Running operations on the loaded vault: the call, its result, the journal
// that undo and redo read, and the document's activity and bookkeeping.
#include <algorithm>
#include <cmath>

#include "api/commands.h"
#include "api/session_state.h"
#include "folian/documents/notes.h"
#include "folian/engine/catalogue.h"
#include "folian/engine/engine.h"
#include "folian/records/lookup.h"
#include "folian/records/model.h"
#include "records/record_rules.h"

namespace folian::api {
namespace {

using json::Value;

// Record rules still hold for every record the call changed.
std::optional<OpError> checkChangedRecords(const engine::OpResult& result) {
  for (const records::Change& c : result.changes) {
    if (c.kind != records::Change::Kind::rec || !c.after.isObject()) continue;
    std::vector<std::string> problems = records::recordProblems(c.after);
    if (problems.empty()) continue;
    std::string message = "Invalid record: ";
    for (std::size_t i = 0; i < problems.size() && i < 3; ++i) message += (i ? "; " : "") + problems[i];
    return OpError::invalid(message);
  }
  return std::nullopt;
}


// Whether the answer carries body changes' texts: `"bodyTexts": false` leaves
// them out. Undo and redo read them from the session's journal, so a caller
// that never shows them need not carry a large note's text back twice on
// every save.
Result<bool> bodyTexts(const Value& req) {
  const Value* texts = Args(req).optional("bodyTexts");
  if (texts && !texts->isBool()) return fieldError("bodyTexts", "true or false");
  return !texts || texts->asBool();
}

// Runs a call on the session's state without adopting anything.
Result<SessionState::Pending> prepare(const Value& req, SessionState& session) {
  auto callValue = Args(req).any("call");
  if (!callValue) return callValue.error();
  if (!session.loaded()) return notLoaded();
  auto call = engine::callFromJson(*callValue);
  if (!call) return call.error();
  engine::Env env;
  env.now = call->at;
  env.actor = call->actor;
  env.online = req["online"].asBool();
  env.notebook = session.rest["notebook"];
  env.journal = [&session](std::string_view txId) -> const engine::OpResult* {
    for (const engine::OpResult& r : session.journal)
      if (r.txId == txId) return &r;
    return nullptr;
  };
  auto executed = engine::execOp(engine::defaultRegistry(), session.state, *call, env);
  if (!executed) return executed.error();
  if (auto e = checkChangedRecords(executed->result)) return *e;

  SessionState::Pending p{executed->state, session.rest, executed->result};
  if (executed->notebook) p.rest = json::withMember(p.rest, "notebook", *executed->notebook);
  if (p.result.save) {
    Value meta = p.rest["meta"];
    meta = json::withMember(meta, "rev", Value(static_cast<double>(p.state->rev())));
    meta = json::withMember(meta, "writes", Value(meta["writes"].asNumber() + 1));
    p.rest = json::withMember(p.rest, "meta", meta);
    p.rest = json::withMember(p.rest, "activity", engine::appendActivity(p.rest["activity"], p.result.activity));
  }
  return p;
}

void adopt(SessionState& session, SessionState::Pending p) {
  session.state = p.state;
  session.rest = p.rest;
  if (p.result.undoable) {
    session.journal.push_back(std::move(p.result));
    if (session.journal.size() > SessionState::kJournalSize) session.journal.pop_front();
  }
  session.pending.reset();
}

// Runs a call and adopts its state at once.
Result<Answer> runOp(const Value& req, SessionState& session) {
  auto texts = bodyTexts(req);
  if (!texts) return texts.error();
  auto p = prepare(req, session);
  if (!p) return p.error();
  Value result = engine::resultToJson(p->result, *texts, p->state.get());
  adopt(session, std::move(*p));
  return Answer(Fields{{"result", result}});
}

// Runs a call and holds its state until the caller has saved the document
// (the pending document's bytes) and commits.
Result<Answer> prepareOp(const Value& req, SessionState& session) {
  auto texts = bodyTexts(req);
  if (!texts) return texts.error();
  session.pending.reset();
  auto p = prepare(req, session);
  if (!p) return p.error();
  Value result = engine::resultToJson(p->result, *texts, p->state.get());
  session.pending = std::move(*p);
  return Answer(Fields{{"result", result}});
}

Result<Answer> commitOp(const Value& req, SessionState& session) {
  auto txId = Args(req).string("txId");
  if (!txId) return txId.error();
  if (!session.pending || session.pending->prefsOnly || session.pending->result.txId != *txId)
    return OpError{ErrorCode::conflict, "Nothing is prepared under " + *txId + ".", std::string("txId"),
                   std::nullopt};
  Value info = Value::object({{"rev", static_cast<double>(session.pending->state->rev())}});
  adopt(session, std::move(*session.pending));
  return Answer(valueOf(info));
}

Result<Answer> discardOp(const Value&, SessionState& session) {
  session.pending.reset();
  return Answer(valueOf(Value(true)));
}

// The rules a loaded document's preferences keep: `recent` is a list of at
// most 100 identifiers and `usage` a map from name to finite number.
std::optional<OpError> prefProblem(const std::string& key, const Value& value) {
  bool ok = true;
  if (key == "recent") {
    ok = value.isArray() && value.size() <= 100;
    for (const Value& id : value.items()) ok = ok && id.isString();
  } else if (key == "usage") {
    ok = value.isObject();
    for (const auto& [name, n] : value.members()) ok = ok && n.isNumber() && std::isfinite(n.asNumber());
  }
  if (ok) return std::nullopt;
  return OpError::invalid("The preference “" + key + "” is not valid.", key);
}

// Preferences set and removed without an operation: no revision, no activity
// line and no journal entry. Held as the pending document until prefs.commit.
Result<Answer> prefsPrepare(const Value& req, SessionState& session) {
  const Value* set = Args(req).optional("set");
  const Value* remove = Args(req).optional("remove");
  if (set && !set->isObject()) return fieldError("set", "an object");
  if (remove && !remove->isArray()) return fieldError("remove", "a list of names");
  if (!session.loaded()) return notLoaded();
  session.pending.reset();
  Value prefs = session.rest["prefs"];
  if (remove) {
    for (const Value& key : remove->items()) {
      if (!key.isString()) return fieldError("remove", "a list of names");
      prefs = json::withMember(prefs, key.asString(), std::nullopt);
    }
  }
  if (set) {
    for (const auto& [key, value] : set->members()) {
      if (auto problem = prefProblem(key, value)) return *problem;
      prefs = json::withMember(prefs, key, value);
    }
  }
  SessionState::Pending p{session.state, json::withMember(session.rest, "prefs", prefs), engine::OpResult{}};
  p.prefsOnly = true;
  session.pending = std::move(p);
  return Answer(valueOf(prefs));
}

Result<Answer> prefsCommit(const Value&, SessionState& session) {
  if (!session.pending || !session.pending->prefsOnly)
    return OpError{ErrorCode::conflict, "No preferences are prepared.", std::nullopt, std::nullopt};
  adopt(session, std::move(*session.pending));
  return Answer(valueOf(Value(true)));
}

// The operation catalogue as data, each entry with whether it is registered.
Result<Answer> catalogueCmd(const Value&, SessionState&) {
  auto texts = [](const std::vector<std::string_view>& list) {
    json::Array out;
    for (std::string_view s : list) out.emplace_back(s);
    return Value(std::move(out));
  };
  const engine::Registry& registry = engine::defaultRegistry();
  json::Array out;
  for (const engine::CatalogueEntry& e : engine::catalogue()) {
    out.push_back(Value::object({{"name", Value(e.name)},
                                 {"label", Value(e.label)},
                                 {"online", e.online},
                                 {"undoable", e.undoable},
                                 {"bulk", e.bulk},
                                 {"protected", e.isProtected},
                                 {"roles", texts(e.roles)},
                                 {"ids", texts(e.ids)},
                                 {"registered", registry.find(e.name) != nullptr}}));
  }
  return Answer(valueOf(Value(std::move(out))));
}

// The journal's result of a transaction, or null once it has left.
Result<Answer> journalGet(const Value& req, SessionState& session) {
  auto txId = Args(req).string("txId");
  if (!txId) return txId.error();
  auto texts = bodyTexts(req);
  if (!texts) return texts.error();
  for (const engine::OpResult& r : session.journal)
    if (r.txId == *txId) return Answer(valueOf(engine::resultToJson(r, *texts)));
  return Answer(valueOf(Value()));
}

// The last `limit` (default 10) activity lines about a record, newest first:
// lines whose subject is the identifier, the record it resolves to, or one of
// that record's former identifiers.
Result<Answer> activityOf(const Value& req, SessionState& session) {
  Args args(req);
  auto id = args.string("id");
  if (!id) return id.error();
  double limit = 10;
  if (args.optional("limit")) {
    auto n = args.number("limit");
    if (!n) return n.error();
    limit = *n;
  }
  if (!session.loaded()) return notLoaded();
  std::vector<std::string> subjects{*id};
  if (const records::Record* r = records::findRecord(*session.state, *id)) {
    subjects.push_back((*r)["id"].asString());
    for (const Value& alias : (*r)["ids"].items())
      if (alias.isString()) subjects.push_back(alias.asString());
  }
  json::Array out;
  const json::Array& lines = session.rest["activity"].items();
  for (auto it = lines.rbegin(); it != lines.rend() && static_cast<double>(out.size()) < limit; ++it) {
    const std::string& subject = (*it)["subject"].asString();
    if (std::find(subjects.begin(), subjects.end(), subject) != subjects.end()) out.push_back(*it);
  }
  return Answer(valueOf(Value(std::move(out))));
}

Result<Answer> activityCount(const Value&, SessionState& session) {
  if (!session.loaded()) return notLoaded();
  return Answer(valueOf(Value(static_cast<double>(session.rest["activity"].size()))));
}

Result<Answer> impact(const Value& req, SessionState& session) {
  auto id = Args(req).string("id");
  if (!id) return id.error();
  if (!session.loaded()) return notLoaded();
  return Answer(valueOf(documents::impactOf(*session.state, *id)));
}

}  // namespace

void addEngineCommands(CommandTable& t) {
  t.push_back({"op", runOp});
  t.push_back({"op.prepare", prepareOp});
  t.push_back({"op.commit", commitOp});
  t.push_back({"op.discard", discardOp});
  t.push_back({"impact", impact});
  t.push_back({"op.catalogue", catalogueCmd});
  t.push_back({"journal.get", journalGet});
  t.push_back({"prefs.prepare", prefsPrepare});
  t.push_back({"prefs.commit", prefsCommit});
  t.push_back({"activity.of", activityOf});
  t.push_back({"activity.count", activityCount});
}

}  // namespace folian::api
