// Commands over the loaded vault: making, loading and writing documents, and
// reading records, references and routes of the current state.
#include "folian/api.h"
#include "api/commands.h"
#include "api/session_state.h"
#include "folian/records/document.h"
#include "folian/records/indexes.h"
#include "folian/records/lookup.h"
#include "folian/vault/envelope.h"

namespace folian::api {
namespace {

using json::Value;

Value stateInfo(const records::VaultState& s) {
  return Value::object({{"rev", static_cast<double>(s.rev())},
                        {"records", static_cast<double>(s.recordCount())},
                        {"bodies", static_cast<double>(s.bodyCount())}});
}

Result<Answer> adopt(SessionState& session, const Value& document) {
  auto loaded = records::loadDocument(document);
  if (!loaded) return loaded.error();
  session.state = loaded->state;
  session.rest = loaded->rest;
  session.pending.reset();
  // Which document version was stored, so that a caller knows it opened an
  // older vault (now converted).
  Answer answer(valueOf(stateInfo(*session.state)));
  bool version2 = document["version"].isNumber() && document["version"].asNumber() == 2;
  answer.fields.emplace_back("source", version2 ? 2 : 1);
  return answer;
}

Result<Answer> docNew(const Value&, SessionState& session) {
  auto info = adopt(session, records::newVaultDocument());
  if (!info) return info.error();
  Answer answer(Fields{});
  answer.raw.emplace_back("doc", records::writeDocument(*session.state, session.rest));
  return answer;
}

Result<Answer> docLoad(const Value& req, SessionState& session) {
  auto doc = Args(req).any("doc");
  if (!doc) return doc.error();
  return adopt(session, *doc);
}

Result<Answer> docGet(const Value&, SessionState& session) {
  if (!session.loaded()) return notLoaded();
  Answer answer(Fields{});
  answer.raw.emplace_back("doc", records::writeDocument(*session.state, session.rest));
  return answer;
}

Result<Answer> recordGet(const Value& req, SessionState& session) {
  auto id = Args(req).string("id");
  if (!id) return id.error();
  if (!session.loaded()) return notLoaded();
  const records::Record* r = session.state->getRecord(*id);
  return Answer(valueOf(r ? *r : Value()));
}

Result<Answer> stateInfoCmd(const Value&, SessionState& session) {
  if (!session.loaded()) return notLoaded();
  return Answer(valueOf(stateInfo(*session.state)));
}

Result<Answer> refResolve(const Value& req, SessionState& session) {
  auto key = Args(req).string("key");
  if (!key) return key.error();
  if (!session.loaded()) return notLoaded();
  auto id = records::resolveRef(*session.state, *key);
  return Answer(valueOf(id ? Value(*id) : Value()));
}

Result<Answer> routeOfCmd(const Value& req, SessionState& session) {
  auto id = Args(req).string("id");
  if (!id) return id.error();
  if (!session.loaded()) return notLoaded();
  return Answer(valueOf(records::routeOf(records::findRecord(*session.state, *id), *session.state)));
}

}  // namespace

std::string Session::loadDocumentBytes(std::string_view bytes) {
  return callWith([&](SessionState& session) -> Result<Answer> {
    if (bytes.size() > vault::kMaxPlaintextBytes)
      return OpError::invalid(std::string(vault::kPlaintextTooLargeMessage));
    auto doc = json::parse(bytes);
    if (!doc) return doc.error();
    // Loading runs vault::checkPlaintext's checks before it converts
    // anything, so they are not run twice.
    return adopt(session, *doc);
  });
}

std::optional<std::string> Session::documentBytes() const {
  if (!state_->loaded()) return std::nullopt;
  return records::writeDocument(*state_->state, state_->rest);
}

std::optional<std::string> Session::pendingDocumentBytes() const {
  if (!state_->pending) return std::nullopt;
  return records::writeDocument(*state_->pending->state, state_->pending->rest);
}

void addVaultCommands(CommandTable& t) {
  t.push_back({"doc.new", docNew});
  t.push_back({"doc.load", docLoad});
  t.push_back({"doc.get", docGet});
  t.push_back({"record.get", recordGet});
  t.push_back({"state.info", stateInfoCmd});
  t.push_back({"ref.resolve", refResolve});
  t.push_back({"route.of", routeOfCmd});
}

}  // namespace folian::api
