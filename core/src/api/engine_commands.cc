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

Value withMember(const Value& object, const std::string& key, Value value) {
  json::Members m = object.members();
  for (auto& f : m)
    if (f.first == key) {
      f.second = std::move(value);
      return Value(std::move(m));
    }
  m.emplace_back(key, std::move(value));
  return Value(std::move(m));
}

Result<Answer> runOp(const Value& req, SessionState& session) {
  auto callValue = Args(req).any("call");
  if (!callValue) return callValue.error();
  if (!session.loaded()) return OpError{ErrorCode::locked, "No vault is loaded.", std::nullopt, std::nullopt};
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

  const engine::OpResult& result = executed->result;
  if (!result.changes.empty()) {
    Value meta = session.rest["meta"];
    meta = withMember(meta, "rev", Value(static_cast<double>(executed->state->rev())));
    meta = withMember(meta, "writes", Value(meta["writes"].asNumber() + 1));
    session.rest = withMember(session.rest, "meta", meta);
    session.rest = withMember(session.rest, "activity",
                              engine::appendActivity(session.rest["activity"], result.activity));
    session.state = executed->state;
  }
  if (result.undoable) {
    session.journal.push_back(result);
    if (session.journal.size() > SessionState::kJournalSize) session.journal.pop_front();
  }
  return Answer(Fields{{"result", engine::resultToJson(result)}});
}

Result<Answer> impact(const Value& req, SessionState& session) {
  auto id = Args(req).string("id");
  if (!id) return id.error();
  if (!session.loaded()) return OpError{ErrorCode::locked, "No vault is loaded.", std::nullopt, std::nullopt};
  return Answer(valueOf(engine::impactOf(*session.state, *id)));
}

}  // namespace

void addEngineCommands(CommandTable& t) {
  t.push_back({"op", runOp});
  t.push_back({"impact", impact});
}

}  // namespace folian::api
