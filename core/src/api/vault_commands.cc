// Commands over the loaded vault: making, loading and writing documents, and
// reading records, references and routes of the current state.
#include "folian/api.h"
#include "api/commands.h"
#include "api/session_state.h"
#include "folian/records/document.h"
#include "folian/records/hash.h"
#include "folian/records/indexes.h"
#include "folian/records/lookup.h"
#include "folian/records/model.h"
#include "folian/vault/envelope.h"
#include "time/todos_page_index.h"

namespace folian::api {
namespace {

using json::Value;

Value stateInfo(const records::VaultState& s) {
  return Value::object({{"rev", static_cast<double>(s.rev())},
                        {"records", static_cast<double>(s.recordCount())},
                        {"bodies", static_cast<double>(s.bodyCount())}});
}

// Same revision, the same records in the same order, the same bodies.
bool sameContent(const records::VaultState& a, const records::VaultState& b) {
  if (a.rev() != b.rev() || a.recordCount() != b.recordCount() || a.bodyCount() != b.bodyCount())
    return false;
  std::vector<const records::VaultState::Entry*> left;
  left.reserve(a.recordCount());
  a.forEachEntry([&](const records::VaultState::Entry& e) { left.push_back(&e); });
  std::size_t i = 0;
  bool same = true;
  b.forEachEntry([&](const records::VaultState::Entry& e) {
    if (!same) return;
    const records::VaultState::Entry* l = left[i++];
    const std::string* x = a.body(l->id);
    const std::string* y = b.body(e.id);
    same = (l == &e || (l->id == e.id && l->text() == e.text())) && !x == !y && (!x || *x == *y);
  });
  return same;
}

Result<Answer> adopt(SessionState& session, const Value& document) {
  auto loaded = records::loadDocument(document);
  if (!loaded) return loaded.error();
  session.loadChanged = !session.state || !sameContent(*session.state, *loaded->state);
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

// The session's whole document as the answer's "doc", written straight into
// the response; the answer keeps the state it reads alive.
void addDocument(Answer& answer, const SessionState& session) {
  auto text = std::make_shared<records::DocumentText>(*session.state, session.rest);
  answer.raw.push_back({"doc", text->size(), [text, state = session.state](std::string& out) { text->appendTo(out); }});
}

Result<Answer> docNew(const Value&, SessionState& session) {
  auto info = adopt(session, records::newVaultDocument());
  if (!info) return info.error();
  Answer answer(Fields{});
  addDocument(answer, session);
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
  addDocument(answer, session);
  return answer;
}

Result<Answer> recordGet(const Value& req, SessionState& session) {
  auto id = Args(req).string("id");
  if (!id) return id.error();
  if (!session.loaded()) return notLoaded();
  const records::VaultState::EntryPtr* entry = session.state->entry(*id);
  if (!entry) return Answer(valueOf(Value()));
  // The record's text as the state keeps it for writing the document: the
  // same bytes as writing the record, written once per record version.
  Answer answer;
  answer.raw.push_back({"value", (*entry)->text().size(),
                        [record = *entry](std::string& out) { out += record->text(); }});
  return answer;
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

// The route of a stored record by identifier, or of a record value given as
// `record` (one that may no longer be stored).
Result<Answer> routeOfCmd(const Value& req, SessionState& session) {
  if (const Value* record = Args(req).optional("record")) {
    if (!record->isObject()) return fieldError("record", "a record");
    if (!session.loaded()) return notLoaded();
    return Answer(valueOf(records::routeOf(record, *session.state)));
  }
  auto id = Args(req).string("id");
  if (!id) return id.error();
  if (!session.loaded()) return notLoaded();
  return Answer(valueOf(records::routeOf(records::findRecord(*session.state, *id), *session.state)));
}

Result<Answer> docLoadChanged(const Value&, SessionState& session) {
  if (!session.loaded()) return notLoaded();
  return Answer(valueOf(Value(session.loadChanged)));
}

// Forgets the loaded vault, its journal and any prepared change.
Result<Answer> docClose(const Value&, SessionState& session) {
  session.state = nullptr;
  session.rest = Value();
  session.journal.clear();
  session.pending.reset();
  session.loadChanged = false;
  session.librarySearch = std::make_shared<documents::SearchTextCache>();
  time::forgetLastPageIndex();
  return Answer(valueOf(Value(true)));
}

Result<Answer> prefsGet(const Value&, SessionState& session) {
  if (!session.loaded()) return notLoaded();
  return Answer(valueOf(session.rest["prefs"]));
}

// The body of the record an identifier (or former identifier) names, with
// the content hash an editor's `base` is compared with; an absent body
// counts as empty text.
Result<Answer> bodyGet(const Value& req, SessionState& session) {
  auto id = Args(req).string("id");
  if (!id) return id.error();
  if (!session.loaded()) return notLoaded();
  const records::Record* r = records::findRecord(*session.state, *id);
  std::string real = r ? (*r)["id"].asString() : *id;
  const std::string* text = session.state->body(real);
  const std::string* etag = session.state->etag(real);
  return Answer(valueOf(Value::object({{"id", real},
                                       {"text", text ? Value(*text) : Value()},
                                       {"hash", etag ? *etag : records::blobHash("")}})));
}

// Where the interface goes when a record it shows is gone: a folder's parent
// folder (or the top of its tree); the folder a page or note is filed in;
// people; a stay's or bill's place; else the list of the record's kind.
std::string parentAddress(const Value& r, const records::VaultState& state) {
  auto folderRoute = [&](const Value& ref) -> std::optional<std::string> {
    const records::Record* f = ref.isString() ? state.getRecord(ref.asString()) : nullptr;
    if (!f || (*f)["type"].asString() != "folder") return std::nullopt;
    return records::routeOf(f, state);
  };
  const std::string type = records::recordType(r);
  if (type == "folder") {
    if (auto route = folderRoute(r["parent"])) return *route;
    return "#/" + r["tree"].asString();
  }
  if (records::isPage(r))
    if (auto route = folderRoute(r["folder"])) return *route;
  if (records::hasFacet(r, "body"))
    if (auto route = folderRoute(r["body"]["folder"])) return *route;
  if (type == "person" || type == "org") return "#/people";
  if (type == "stay" || type == "bill")
    if (const records::Record* place = state.getRecord(r["place"].asString()))
      return records::routeOf(place, state);
  const std::string kind = records::kindOf(r);
  if (type == "invoice") return "#/invoices";
  if (kind == "note") return "#/notes";
  if (kind == "todo") return "#/todos";
  if (kind == "event") return "#/calendar";
  if (type == "topic" || type == "project") return "#/wiki";
  return "#/inbox";
}

Result<Answer> routeParent(const Value& req, SessionState& session) {
  const Value* record = Args(req).optional("record");
  if (!record || !record->isObject()) return fieldError("record", "a record");
  if (!session.loaded()) return notLoaded();
  return Answer(valueOf(parentAddress(*record, *session.state)));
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
  t.push_back({"route.parent", routeParent});
  t.push_back({"doc.loadChanged", docLoadChanged});
  t.push_back({"doc.close", docClose});
  t.push_back({"prefs.get", prefsGet});
  t.push_back({"body.get", bodyGet});
}

}  // namespace folian::api
