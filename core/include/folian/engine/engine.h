// The operation engine: every change to the vault is a named operation that
// runs on an immutable state and yields a new state with an OpResult, or an
// OpError and no change at all.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folian/json.h"
#include "folian/records/state.h"
#include "folian/result.h"

namespace folian::engine {

using records::Change;
using records::Record;
using records::StatePtr;

// Who asks: "tamsel" (the owner), "agent/claude", "agent/wiki", "rule",
// "import" or "manual"; `device` names the owner's device.
struct Actor {
  std::string who = "tamsel";
  std::optional<std::string> device;
};
// "tamsel/cli" for the owner on the command line, "tamsel@<device>" (default
// "mac") for the owner elsewhere, else `who`.
std::string actorLabel(const Actor& actor);
json::Value actorToJson(const Actor& actor);
Result<Actor> actorFromJson(const json::Value& value);

struct OpCall {
  std::string opId;
  std::string op;
  json::Value args;  // an object (or null for none)
  std::string at;    // a Stamp
  Actor actor;
};
Result<OpCall> callFromJson(const json::Value& value);

struct Toast {
  std::string text;
  bool undo = false;
  std::optional<std::string> name;
};

// What an operation may hand back besides its changes.
struct Outcome {
  std::optional<Toast> toast;
  std::optional<std::string> nav;
  std::vector<std::string> regenerate;
};

struct OpResult {
  std::string txId;
  std::string op;
  Actor actor;
  std::string at;
  std::vector<Change> changes;
  bool undoable = false;
  std::vector<json::Value> activity;
  std::optional<Toast> toast;
  std::optional<std::string> nav;
  std::vector<std::string> regenerate;
  // Whether the vault must be saved: records, bodies or the notebook changed.
  bool save = false;
};
// The result as data. Without `bodyTexts` a body change names its record only
// (kind and id): the texts before and after stay with the result itself. Given
// the state the result led to, such a change that leaves a text also carries
// that text's content hash (`hash`), the base of the next save.
json::Value resultToJson(const OpResult& result, bool bodyTexts = true,
                         const records::VaultState* after = nullptr);

// Earlier results by transaction identifier, for undo and redo.
using Journal = std::function<const OpResult*(std::string_view txId)>;

struct Env {
  std::string now;
  Actor actor;
  Journal journal;
  bool online = false;
  // The vault's notebook as the call finds it (null when the vault has none).
  json::Value notebook = json::Value();
};

class OpContext;
using Exec = std::function<Result<std::optional<Outcome>>(OpContext& ctx, const json::Value& args)>;

struct OpDef {
  std::string name;
  std::string label;
  bool online = false;  // mode: "online" runs only while the backend is connected
  bool undoable = false;
  std::vector<std::string> roles;
  std::vector<std::string> ids;  // arguments the client fills with new identifiers
  bool bulk = false;
  bool isProtected = false;
  Exec exec;
};

// The registered operations. Defining a name twice is an error.
class Registry {
 public:
  std::optional<OpError> define(OpDef def);
  // Registers `name` as a copy of `of`, optionally without the bulk flag.
  std::optional<OpError> alias(std::string name, std::string_view of, bool bulk);
  const OpDef* find(std::string_view name) const;

 private:
  std::unordered_map<std::string, OpDef> defs_;
};

// The registry of every operation the engine knows, built once.
const Registry& defaultRegistry();

// The execution context an operation runs on: a working state replaced by
// every change, the first "before" value of everything touched, and the
// activity lines written so far.
class OpContext {
 public:
  OpContext(const Registry& registry, StatePtr state, const OpCall& call, const Env& env);

  const std::string& who() const { return who_; }
  const std::string& now() const { return call_.at; }
  std::string today() const { return call_.at.substr(0, 10); }
  const OpCall& call() const { return call_; }
  const Env& env() const { return env_; }
  const StatePtr& state() const { return state_; }
  const Registry& registry() const { return registry_; }

  const Record* get(std::string_view id) const;
  std::optional<std::string> body(std::string_view id) const;
  // The record, or not-found "Record not found" / "<type> not found".
  Result<Record> must(std::string_view id, std::string_view type = {}) const;

  void apply(const Change& change);
  Result<Record> create(const Record& record);
  // Lays `fields` over the record; a field given as nullopt is removed.
  // Stamps `updated` and `updatedBy` unless `stamp` is false.
  Result<Record> patch(std::string_view id,
                       const std::vector<std::pair<std::string, std::optional<json::Value>>>& fields,
                       bool stamp = true);
  Result<Record> remove(std::string_view id);
  void restore(const Record& record, std::optional<std::string> body = std::nullopt);
  void setBody(std::string_view id, std::optional<std::string> text);
  void log(std::string verb, std::string subject, std::string text);

  // The notebook as the call has left it so far, and its replacement; the
  // engine checks a replaced notebook as a whole after the call.
  const json::Value& notebook() const { return notebook_; }
  void setNotebook(json::Value notebook);
  bool notebookChanged() const { return notebookChanged_; }

  // Every touched record whose value differs from its first "before", in the
  // order first touched, then every touched body that differs.
  std::vector<Change> changes() const;
  const std::vector<json::Value>& activity() const { return activity_; }
  // The record values before the call, for touched records.
  const json::Value* before(std::string_view id) const;

 private:
  const Registry& registry_;
  StatePtr state_;
  const OpCall& call_;
  const Env& env_;
  std::string who_;
  std::vector<std::string> recOrder_, bodyOrder_;
  std::unordered_map<std::string, json::Value> recBefore_, bodyBefore_;
  std::vector<json::Value> activity_;
  json::Value notebook_;
  bool notebookChanged_ = false;
};

// Runs a call inside another operation on the same context: the call is
// expanded and each resulting operation's exec runs; outcomes are dropped
// and no role or mode is checked.
std::optional<OpError> runNested(OpContext& ctx, const std::string& op, const json::Value& args);

// The calls one call becomes.
using Expanded = std::vector<std::pair<std::string, json::Value>>;
// Expands a call: identifier arguments that name aliases become the real
// identifiers, and generic property and relation changes of an item that is
// a todo, an event or a note become the operations that keep its rules.
// Returns the calls to run (possibly none), or the refusal of the change.
Result<Expanded> expandCall(const records::VaultState& state, const std::string& op, const json::Value& args);

struct Executed {
  StatePtr state;
  OpResult result;
  // The new notebook, when the call changed it.
  std::optional<json::Value> notebook;
};
// Runs one call: steps of definition lookup, expansion, exec, the outside
// flag, the invariant checks and guards, the notebook checks, and the
// result. On any failure
// nothing of the call reaches the state.
Result<Executed> execOp(const Registry& registry, const StatePtr& state, const OpCall& call,
                        const Env& env);

// The checks after every operation.
std::optional<OpError> checkItem(const Record& item);
std::optional<OpError> idNumberGuard(const Record& record);
std::optional<OpError> wikiGuard(const std::vector<Change>& changes, const records::VaultState& after,
                                 const OpCall& call, const Env& env);
// Whether a text holds something that looks like an identity, tax,
// registration or VAT number, or a valid 13-digit personal number.
bool holdsIdNumber(std::string_view text);

// Undo and redo: the changes that move the current state from T's expected
// values to its targets, field by field, keeping what was changed since.
struct Reversal {
  std::vector<Change> changes;
  int skipped = 0;
};
Reversal reverseChanges(const OpResult& earlier, const records::VaultState& current,
                        const std::string& now, const std::string& actorLabel, bool undo);

// Appends a result's lines to an activity log: a repeated "edited" line
// within 5 minutes replaces the last; only the last 5000 are kept.
json::Value appendActivity(const json::Value& activity, const std::vector<json::Value>& lines);

}  // namespace folian::engine
