// Running operations on the loaded vault: the call, its result, the journal
// that undo and redo read, and the document's activity and bookkeeping.
#include "api/commands.h"
#include "api/session_state.h"
#include "folian/engine/catalogue.h"
#include "folian/engine/engine.h"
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
  env.journal = [&session](std::string_view txId) -> const engine::OpResult* {
    for (const engine::OpResult& r : session.journal)
      if (r.txId == txId) return &r;
    return nullptr;
  };
  auto executed = engine::execOp(engine::defaultRegistry(), session.state, *call, env);
  if (!executed) return executed.error();
  if (auto e = checkChangedRecords(executed->result)) return *e;

  SessionState::Pending p{executed->state, session.rest, executed->result};
  if (!p.result.changes.empty()) {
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
  auto p = prepare(req, session);
  if (!p) return p.error();
  Value result = engine::resultToJson(p->result);
  adopt(session, std::move(*p));
  return Answer(Fields{{"result", result}});
}

// Runs a call and holds its state until the caller has saved the document
// (the pending document's bytes) and commits.
Result<Answer> prepareOp(const Value& req, SessionState& session) {
  session.pending.reset();
  auto p = prepare(req, session);
  if (!p) return p.error();
  Value result = engine::resultToJson(p->result);
  session.pending = std::move(*p);
  return Answer(Fields{{"result", result}});
}

Result<Answer> commitOp(const Value& req, SessionState& session) {
  auto txId = Args(req).string("txId");
  if (!txId) return txId.error();
  if (!session.pending || session.pending->result.txId != *txId)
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

Result<Answer> impact(const Value& req, SessionState& session) {
  auto id = Args(req).string("id");
  if (!id) return id.error();
  if (!session.loaded()) return notLoaded();
  return Answer(valueOf(engine::impactOf(*session.state, *id)));
}

}  // namespace

void addEngineCommands(CommandTable& t) {
  t.push_back({"op", runOp});
  t.push_back({"op.prepare", prepareOp});
  t.push_back({"op.commit", commitOp});
  t.push_back({"op.discard", discardOp});
  t.push_back({"impact", impact});
}

}  // namespace folian::api
