/*
 * Runs one operation call against a vault state and turns what it did into a result. A caller
 * parses the call with callFromJson, then execOp looks the op up in the Registry and lets
 * expandCall canonicalise identifiers and perhaps split the call into several steps. Each step's
 * exec then runs against one shared OpContext, which collects changes, activity lines and notebook
 * edits. After the steps, markOutside flags bodies and the guards check every changed record; only
 * then is a new state built with the next revision, so any earlier error returns with no new
 * state. resultToJson and appendActivity serialise the result and fold its activity into a capped
 * log.
 */
#include <algorithm>

#include "folian/engine/engine.h"
#include "folian/records/document.h"
#include "folian/records/lookup.h"
#include "folian/records/model.h"
#include "folian/records/ids.h"
#include "records/notebook.h"
#include "records/schema.h"
#include "time/todo_expand.h"

namespace folian::engine {
namespace {

using json::Value;

bool isText(const Value& v) { return v.isString(); }

// markOutside: bodies written by anyone but the owner or a manual edit are
// flagged, and a flag that the call dropped is put back.
void markOutside(OpContext& ctx) {
  const std::string& who = ctx.call().actor.who;
  // Only the owner's actor name and manual edits are exempt; body writes by any other actor get
  // flagged below.
  bool trusted = who == "tamsel" || who == "manual";
  // A copy, so the patches made inside the loops don't alter the list being walked.
  std::vector<Change> changes = ctx.changes();
  std::vector<std::string> bodyChanged;
  for (const Change& c : changes)
    if (c.kind == Change::Kind::body) bodyChanged.push_back(c.id);
  // For each record change that still has an unflagged body object, the flag is restored when the
  // earlier version had it. It is also set when an outside actor changed the text or added the
  // body facet. Example: an agent call that edits only the body text of an existing record is
  // caught through textChanged.
  for (const Change& c : changes) {
    if (c.kind != Change::Kind::rec || !c.after.isObject()) continue;
    const Value& body = c.after["body"];
    if (!records::hasFacet(c.after, "body") || !body.isObject() || body["outside"].asBool()) continue;
    bool wasFlagged = c.before["body"]["outside"].asBool();
    bool addedFacet = !records::hasFacet(c.before, "body");
    bool textChanged = std::find(bodyChanged.begin(), bodyChanged.end(), c.id) != bodyChanged.end();
    if (wasFlagged || (!trusted && (textChanged || addedFacet))) {
      json::Members m = body.members();
      m.emplace_back("outside", true);
      ctx.patch(c.id, {{"body", Value(std::move(m))}}, false);
    }
  }
  // A body written without its record being touched.
  if (!trusted) {
    for (const std::string& id : bodyChanged) {
      const Record* r = ctx.get(id);
      // Deleted records, records without a body facet and bodies already flagged are left as they
      // are.
      if (!r || !records::hasFacet(*r, "body") || (*r)["body"]["outside"].asBool()) continue;
      if (ctx.before(id)) continue;  // handled above
      json::Members m = (*r)["body"].members();
      m.emplace_back("outside", true);
      ctx.patch(id, {{"body", Value(std::move(m))}}, false);
    }
  }
}

// The name key is written only when present, so otherwise the object carries just text and undo.
Value toastToJson(const Toast& t) {
  json::Members m{{"text", t.text}, {"undo", t.undo}};
  if (t.name) m.emplace_back("name", *t.name);
  return Value(std::move(m));
}

}  // namespace

// Actors other than the owner are labelled by their name alone. The owner's label adds the device:
// the command-line device is joined with a slash and any other with an at sign. A missing or empty
// device falls back to a fixed default after the at sign.
std::string actorLabel(const Actor& actor) {
  if (actor.who != "tamsel") return actor.who;
  if (actor.device && *actor.device == "cli") return "tamsel/cli";
  return "tamsel@" + (actor.device && !actor.device->empty() ? *actor.device : std::string("mac"));
}

Value actorToJson(const Actor& actor) {
  json::Members m{{"who", actor.who}};
  if (actor.device) m.emplace_back("device", *actor.device);
  return Value(std::move(m));
}

Result<Actor> actorFromJson(const Value& v) {
  // The name must match one of these six exactly; the device is optional.
  static const char* kWho[] = {"tamsel", "agent/claude", "agent/wiki", "rule", "import", "manual"};
  if (!v.isObject() || !v["who"].isString())
    return OpError::invalid("The actor must name who asks.", std::string("actor"));
  Actor a;
  a.who = v["who"].asString();
  if (std::none_of(std::begin(kWho), std::end(kWho), [&](const char* w) { return a.who == w; }))
    return OpError::invalid("Unknown actor “" + a.who + "”.", std::string("actor"));
  // A null device counts as absent; any other device must be a string whose size() is at most 40.
  if (const Value* d = v.find("device"); d && !d->isNull()) {
    if (!d->isString() || d->asString().size() > 40)
      return OpError::invalid("The actor's device must be text of up to 40 characters.", std::string("actor"));
    a.device = d->asString();
  }
  return a;
}

// Fields are checked in the order opId, op, at, actor, and the first failure is returned naming
// its field. The args are copied unchecked, so their shape is left to execOp.
Result<OpCall> callFromJson(const Value& v) {
  if (!v.isObject()) return OpError::invalid("The call must be an object.", std::string("call"));
  OpCall call;
  if (!isText(v["opId"]) || v["opId"].asString().empty())
    return OpError::invalid("The call needs an opId.", std::string("opId"));
  if (!isText(v["op"])) return OpError::invalid("The call needs an op.", std::string("op"));
  if (!isText(v["at"]) || !records::schema::isStamp(v["at"].asString()))
    return OpError::invalid("The call needs its moment as a date and time.", std::string("at"));
  call.opId = v["opId"].asString();
  call.op = v["op"].asString();
  call.at = v["at"].asString();
  call.args = v["args"];
  auto actor = actorFromJson(v["actor"]);
  if (!actor) return actor.error();
  call.actor = *actor;
  return call;
}

// With bodyTexts false, a body change is cut down to its kind, its id and, when an after state is
// given and the body still exists, its stored hash. The JSON then carries no body text.
Value resultToJson(const OpResult& r, bool bodyTexts, const records::VaultState* after) {
  json::Array changes;
  for (const Change& c : r.changes) {
    if (bodyTexts || c.kind != Change::Kind::body) {
      changes.push_back(records::changeToJson(c));
      continue;
    }
    json::Members body{{"kind", "body"}, {"id", c.id}};
    // The state keeps the hash it computes here, so the next save's base
    // check reads it instead of hashing the text again.
    if (const std::string* hash = after && c.after.isString() ? after->etag(c.id) : nullptr)
      body.emplace_back("hash", *hash);
    changes.push_back(Value(std::move(body)));
  }
  json::Members m{{"txId", r.txId},
                  {"op", r.op},
                  {"actor", actorToJson(r.actor)},
                  {"at", r.at},
                  {"changes", Value(std::move(changes))},
                  {"undoable", r.undoable},
                  {"save", r.save},
                  {"activity", Value(json::Array(r.activity.begin(), r.activity.end()))}};
  // The toast, nav and regenerate keys appear only when set, so an absent key means none.
  if (r.toast) m.emplace_back("toast", toastToJson(*r.toast));
  if (r.nav) m.emplace_back("nav", *r.nav);
  if (!r.regenerate.empty()) {
    json::Array ids(r.regenerate.begin(), r.regenerate.end());
    m.emplace_back("regenerate", Value(std::move(ids)));
  }
  return Value(std::move(m));
}

// A second definition under a taken name fails and the first one is kept.
std::optional<OpError> Registry::define(OpDef def) {
  if (defs_.count(def.name)) return OpError::invalid("op " + def.name + " defined twice");
  // The name is copied first because emplace's arguments may be evaluated in either order, and
  // def.name must not be read after def is moved.
  std::string name = def.name;
  defs_.emplace(std::move(name), std::move(def));
  return std::nullopt;
}

// Registers a copy of an existing op under a new name with its own bulk flag. It fails if the
// source op is unknown or the new name is taken.
std::optional<OpError> Registry::alias(std::string name, std::string_view of, bool bulk) {
  const OpDef* original = find(of);
  if (!original) return OpError::invalid("Unknown op " + std::string(of));
  OpDef copy = *original;
  copy.name = std::move(name);
  copy.bulk = bulk;
  return define(std::move(copy));
}

const OpDef* Registry::find(std::string_view name) const {
  auto it = defs_.find(std::string(name));
  return it == defs_.end() ? nullptr : &it->second;
}

Result<Expanded> expandCall(const records::VaultState& state, const std::string& op, const Value& args) {
  if (!args.isObject()) return Expanded{{op, args}};
  json::Members m = args.members();
  bool changed = false;
  auto canonical = [&](const Value& v) -> Value {
    // Non-strings, strings that already name a record and strings that resolve to nothing are kept
    // as given.
    if (!v.isString() || state.getRecord(v.asString())) return v;
    const Record* r = records::findRecord(state, v.asString());
    if (!r) return v;
    changed = true;
    return (*r)["id"];
  };
  for (auto& [key, value] : m) {
    if (key == "id" || key == "from" || key == "to" || key == "todo" || key == "eventId") {
      value = canonical(value);
    } else if (key == "ids" && value.isArray()) {
      json::Array items;
      for (const Value& item : value.items()) items.push_back(canonical(item));
      value = Value(std::move(items));
    }
  }
  // The original args are reused unless some identifier was rewritten.
  Value expanded = changed ? Value(std::move(m)) : args;
  const Value* named = nullptr;
  // Only the first key found decides the target, so from is never consulted when id is present.
  for (const char* key : {"id", "from", "todo"})
    if (!named) named = expanded.find(key);
  const Record* target = named && named->isString() ? state.getRecord(named->asString()) : nullptr;
  if (target && (*target)["type"].asString() == "item")
    if (auto rewritten = time::expandItemCall(state, op, expanded, *target)) return *rewritten;
  return Expanded{{op, expanded}};
}

// Lets one op run another inside the same context. The name is checked before expansion, the
// expanded steps run in turn and the first error stops the rest. The steps' outcomes are dropped,
// so only their changes and log lines remain.
std::optional<OpError> runNested(OpContext& ctx, const std::string& op, const Value& args) {
  if (!ctx.registry().find(op)) return OpError::invalid("Unknown op " + op);
  auto calls = expandCall(*ctx.state(), op, args);
  if (!calls) return calls.error();
  for (const auto& [name, a] : *calls) {
    const OpDef* def = ctx.registry().find(name);
    if (!def) return OpError::invalid("Unknown op " + name);
    auto outcome = def->exec(ctx, a);
    if (!outcome) return outcome.error();
  }
  return std::nullopt;
}

// Every item left by a call must have a non-empty title and at least one of the body, task, time
// or reminders facets. Its task may hold no day when a time facet is present.
std::optional<OpError> checkItem(const Record& item) {
  const std::string& id = item["id"].asString();
  if (item["title"].asString().empty())
    return OpError::invalid("An item needs a title", std::string("title"));
  bool facet = records::hasFacet(item, "body") || records::hasFacet(item, "task") ||
               records::hasFacet(item, "time") || records::hasFacet(item, "reminders");
  if (!facet) return OpError::invalid(id + " needs a body, task, time or reminder; remove it with item.delete");
  if (records::hasFacet(item, "time") && item["task"].find("day"))
    return OpError::invalid(id + " has a time, so its task can't also hold a day", std::string("day"));
  return std::nullopt;
}

Result<Executed> execOp(const Registry& registry, const StatePtr& state, const OpCall& call, const Env& env) {
  const OpDef* def = registry.find(call.op);
  if (!def) return OpError::invalid("Unknown op " + call.op);
  // Null args become an empty object; any other non-object is refused.
  if (!call.args.isNull() && !call.args.isObject()) return OpError::invalid("Op arguments must be an object");
  Value args = call.args.isNull() ? Value(json::Members{}) : call.args;

  OpContext ctx(registry, state, call, env);
  std::optional<Outcome> outcome;
  auto calls = expandCall(*state, call.op, args);
  if (!calls) return calls.error();
  // The steps share ctx, so later steps see the changes of earlier ones. The last step that
  // returns an outcome supplies toast, nav and regenerate.
  for (const auto& [name, a] : *calls) {
    const OpDef* step = registry.find(name);
    if (!step) return OpError::invalid("Unknown op " + name);
    auto out = step->exec(ctx, a);
    if (!out) return out.error();
    if (*out) outcome = std::move(*out);
  }
  // Runs after all steps so the flags reflect the whole call, and before the checks so its own
  // patches are checked too.
  markOutside(ctx);

  // Only record changes that leave an object are checked, so deletions pass. A failure returns an
  // error and no new state, so nothing of the call is kept.
  std::vector<Change> changes = ctx.changes();
  for (const Change& c : changes) {
    if (c.kind != Change::Kind::rec || !c.after.isObject()) continue;
    const std::string type = c.after["type"].asString();
    if (type == "item")
      if (auto e = checkItem(c.after)) return *e;
    if (type == "person" || type == "org")
      if (auto e = idNumberGuard(c.after)) return *e;
  }
  if (auto e = wikiGuard(changes, *ctx.state(), call, env)) return *e;
  std::optional<Value> notebook;
  // A changed notebook is validated and handed back in Executed next to the state.
  if (ctx.notebookChanged()) {
    if (auto problem = records::notebookProblem(ctx.notebook())) return OpError::invalid(*problem);
    notebook = ctx.notebook();
  }

  OpResult result;
  result.txId = call.opId;
  result.op = call.op;
  result.actor = call.actor;
  result.at = call.at;
  std::string label = actorLabel(call.actor);
  // Each activity line is stamped with the transaction id, the call's time and the actor label.
  // For example, an owner call from the command line carries the owner's name followed by /cli.
  for (const Value& line : ctx.activity()) {
    json::Members m = line.members();
    m.emplace_back("tx", call.opId);
    m.emplace_back("at", call.at);
    m.emplace_back("actor", label);
    result.activity.push_back(Value(std::move(m)));
  }
  // A call with no changes is never undoable. A toast offers undo only when its step asked for it
  // and the result is undoable.
  result.undoable = def->undoable && !changes.empty();
  if (outcome) {
    if (outcome->toast) {
      result.toast = outcome->toast;
      result.toast->undo = outcome->toast->undo && result.undoable;
    }
    result.nav = outcome->nav;
    result.regenerate = outcome->regenerate;
  }
  result.changes = std::move(changes);
  result.save = !result.changes.empty() || notebook.has_value();
  // A call with no changes keeps the same state pointer and revision. Otherwise the new state gets
  // the next revision, e.g. 7 becomes 8.
  StatePtr next = result.changes.empty() ? state : records::applyChanges(ctx.state(), {}, state->rev() + 1);
  return Executed{next, std::move(result), std::move(notebook)};
}

// Folds repeated edits. An edited line replaces the last entry when that entry is also edited, has
// the same subject, actor and text, and is 0 to 299 seconds older. The replacement carries the
// newer time, so a chain of edits, each under five minutes after the last, stays one entry.
json::Value appendActivity(const json::Value& activity, const std::vector<json::Value>& lines) {
  json::Array out = activity.items();
  for (const json::Value& line : lines) {
    if (!out.empty() && line["verb"].asString() == "edited") {
      const json::Value& last = out.back();
      if (last["verb"].asString() == "edited" && last["subject"].asString() == line["subject"].asString() &&
          last["actor"].asString() == line["actor"].asString() &&
          last["text"].asString() == line["text"].asString()) {
        auto a = records::stampSeconds(last["at"].asString());
        auto b = records::stampSeconds(line["at"].asString());
        // A stamp that can't be parsed, or a line older than the last entry, is appended normally.
        if (a && b && *b - *a >= 0 && *b - *a < 300) {
          out.back() = line;
          continue;
        }
      }
    }
    out.push_back(line);
  }
  // Keeps the newest 5000 entries; with 5003, the first three are dropped.
  if (out.size() > 5000) out.erase(out.begin(), out.end() - 5000);
  return json::Value(std::move(out));
}

}  // namespace folian::engine
