/*
 * Carries the working state for one operation call and tracks what that call changes. Every write
 * goes through apply(), which snapshots a record's or body's prior value the first time its id is
 * touched and then replaces the state with a new one. changes() later compares those snapshots
 * with the final state to produce one net change per touched id, so an edit that is later reverted
 * within the same call leaves nothing behind. create, patch, remove, restore and setBody are the
 * helpers that build changes; must and get read the current state.
 */
#include <algorithm>

#include "folian/engine/engine.h"
#include "folian/records/lookup.h"

namespace folian::engine {
namespace {

// Applies each name/value pair in order with json::withMember on a copy of the record, so later
// pairs override earlier ones with the same name. This is what lets patch append the updated
// stamps last.
json::Value setFields(const Record& record,
                      const std::vector<std::pair<std::string, std::optional<json::Value>>>& fields) {
  json::Value out = record;
  for (const auto& field : fields) out = json::withMember(out, field.first, field.second);
  return out;
}

}  // namespace

// who_ is derived from the actor once, and it is reused for every createdBy and updatedBy stamp
// this call writes.
OpContext::OpContext(const Registry& registry, StatePtr state, const OpCall& call, const Env& env)
    : registry_(registry), state_(std::move(state)), call_(call), env_(env), who_(actorLabel(call.actor)),
      notebook_(env.notebook) {}

// A notebook deep-equal to the current one is ignored, so notebookChanged_ turns true only on a
// real difference.
void OpContext::setNotebook(json::Value notebook) {
  if (json::deepEqual(notebook, notebook_)) return;
  notebook_ = std::move(notebook);
  notebookChanged_ = true;
}

const Record* OpContext::get(std::string_view id) const { return state_->getRecord(id); }

std::optional<std::string> OpContext::body(std::string_view id) const {
  const std::string* b = state_->body(id);
  return b ? std::optional<std::string>(*b) : std::nullopt;
}

// When type is non-empty, the record's "type" member must equal it. The error message names the
// type, for example must(id, "folder") fails with "folder not found", while an empty type gives
// "Record not found".
Result<Record> OpContext::must(std::string_view id, std::string_view type) const {
  const Record* r = get(id);
  if (r && (type.empty() || (*r)["type"].asString() == type)) return *r;
  std::string message = type.empty() ? "Record not found" : std::string(type) + " not found";
  return OpError{ErrorCode::notFound, message, std::nullopt, std::nullopt};
}

// Only the first touch of an id stores its before-value and its position. For example, patching X,
// then Y, then X again keeps X's original value, and the order X, Y. The state is rebuilt after
// every single change, so later reads in the same call see earlier writes.
void OpContext::apply(const Change& change) {
  if (change.kind == Change::Kind::rec) {
    if (!recBefore_.count(change.id)) {
      const Record* current = get(change.id);
      recBefore_.emplace(change.id, current ? *current : json::Value());
      recOrder_.push_back(change.id);
    }
  } else if (!bodyBefore_.count(change.id)) {
    const std::string* current = state_->body(change.id);
    bodyBefore_.emplace(change.id, current ? json::Value(*current) : json::Value());
    bodyOrder_.push_back(change.id);
  }
  state_ = records::applyChanges(state_, {change}, state_->rev());
}

// Refuses an id that already exists. Missing aliases default to an empty array and missing
// archived to null, while existing values are kept. The created, updated and their actor stamps
// are always overwritten.
Result<Record> OpContext::create(const Record& record) {
  const std::string& id = record["id"].asString();
  if (records::findRecord(*state_, id)) return OpError::invalid(id + " already exists");
  std::vector<std::pair<std::string, std::optional<json::Value>>> fields;
  if (!record.find("aliases")) fields.emplace_back("aliases", json::Value(json::Array{}));
  if (!record.find("archived")) fields.emplace_back("archived", json::Value());
  fields.emplace_back("created", json::Value(now()));
  fields.emplace_back("createdBy", json::Value(who_));
  fields.emplace_back("updated", json::Value(now()));
  fields.emplace_back("updatedBy", json::Value(who_));
  Record stored = setFields(record, fields);
  apply(Change{Change::Kind::rec, id, json::Value(), stored});
  return stored;
}

// Field changes are applied first and the stamps after them, so with stamp set any caller-supplied
// updated or updatedBy is replaced. Because the stamps are always new, even a call that sets a
// field to its present value produces a change.
Result<Record> OpContext::patch(
    std::string_view id, const std::vector<std::pair<std::string, std::optional<json::Value>>>& fields,
    bool stamp) {
  auto current = must(id);
  if (!current) return current.error();
  auto all = fields;
  if (stamp) {
    all.emplace_back("updated", json::Value(now()));
    all.emplace_back("updatedBy", json::Value(who_));
  }
  Record next = setFields(*current, all);
  apply(Change{Change::Kind::rec, std::string(id), *current, next});
  return next;
}

// The record is removed before its body, and the body is removed only if one exists. The returned
// value is the record as it stood before removal.
Result<Record> OpContext::remove(std::string_view id) {
  auto current = must(id);
  if (!current) return current.error();
  apply(Change{Change::Kind::rec, std::string(id), *current, json::Value()});
  if (const std::string* b = state_->body(id))
    apply(Change{Change::Kind::body, std::string(id), json::Value(*b), json::Value()});
  return current;
}

// Writes the record wholesale, whether or not one exists. A nullopt text leaves any existing body
// untouched rather than clearing it; only setBody with nullopt clears a body.
void OpContext::restore(const Record& record, std::optional<std::string> text) {
  const std::string& id = record["id"].asString();
  const Record* current = get(id);
  apply(Change{Change::Kind::rec, id, current ? *current : json::Value(), record});
  if (text) setBody(id, std::move(text));
}

// Skips no-op writes, both absent or equal text, so they never get a before-snapshot or show up in
// changes(). A nullopt text on an existing body removes it.
void OpContext::setBody(std::string_view id, std::optional<std::string> text) {
  const std::string* current = state_->body(id);
  if (!text && !current) return;
  if (text && current && *text == *current) return;
  apply(Change{Change::Kind::body, std::string(id), current ? json::Value(*current) : json::Value(),
               text ? json::Value(*text) : json::Value()});
}

void OpContext::log(std::string verb, std::string subject, std::string text) {
  activity_.push_back(json::Value::object(
      {{"verb", std::move(verb)}, {"subject", std::move(subject)}, {"text", std::move(text)}}));
}

// Returns the value saved on the first touch: a null JSON value if the record did not exist then,
// or nullptr if this call never touched the id.
const json::Value* OpContext::before(std::string_view id) const {
  auto it = recBefore_.find(std::string(id));
  return it == recBefore_.end() ? nullptr : &it->second;
}

// Records come first, then bodies, each in first-touch order. Each entry pairs the first snapshot
// with the current value, and ids whose final value deep-equals the snapshot are dropped, so an
// empty result means the call changed nothing.
std::vector<Change> OpContext::changes() const {
  std::vector<Change> out;
  for (const std::string& id : recOrder_) {
    const json::Value& before = recBefore_.at(id);
    const Record* now = get(id);
    json::Value after = now ? *now : json::Value();
    if (!json::deepEqual(before, after)) out.push_back(Change{Change::Kind::rec, id, before, after});
  }
  for (const std::string& id : bodyOrder_) {
    const json::Value& before = bodyBefore_.at(id);
    const std::string* now = state_->body(id);
    json::Value after = now ? json::Value(*now) : json::Value();
    if (!json::deepEqual(before, after)) out.push_back(Change{Change::Kind::body, id, before, after});
  }
  return out;
}

}  // namespace folian::engine
