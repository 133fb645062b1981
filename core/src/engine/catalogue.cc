// The operations the engine registers, with their attributes, and the
// engine-level operations: undo, redo and the bulk operations.
#include <algorithm>

#include "engine/ops.h"
#include "folian/engine/catalogue.h"
#include "folian/engine/engine.h"
#include "folian/unicode.h"

namespace folian::engine {
namespace {

using json::Value;

// For example, plural(1, " field", " fields") gives "1 field" and 3 gives "3 fields".
std::string plural(int n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

// Finds the earlier transaction's result through the journal by txId; with no journal, or no entry
// for that id, it answers notFound. reverseChanges then gives the changes to apply and counts the
// fields skipped because they changed since.
Result<std::optional<Outcome>> runReversal(OpContext& ctx, const Value& args, bool undo) {
  const std::string& txId = args["txId"].asString();
  const OpResult* earlier = ctx.env().journal ? ctx.env().journal(txId) : nullptr;
  if (!earlier)
    return OpError{ErrorCode::notFound, "Undo is no longer available", std::nullopt, std::nullopt};
  Reversal r = reverseChanges(*earlier, *ctx.state(), ctx.now(), ctx.who(), undo);
  for (const Change& c : r.changes) {
    if (c.kind == Change::Kind::body) {
      // A body change sets the body back, or clears it when the reversed value is not a string.
      ctx.setBody(c.id, c.after.isString() ? std::optional<std::string>(c.after.asString()) : std::nullopt);
    } else if (c.after.isObject()) {
      // A record with an object value is restored whole; any other record change removes the
      // record.
      ctx.restore(c.after);
    } else {
      auto removed = ctx.remove(c.id);
      // A failed removal stops the reversal and is reported.
      if (!removed) return removed.error();
    }
  }
  std::string text = undo ? "Undone" : "Redone";
  if (earlier->toast) text += ": " + earlier->toast->text;
  if (undo) {
    // The log line is about the first record the earlier transaction changed; when only bodies
    // changed, it falls back to settings:main.
    std::string subject = "settings:main";
    for (const Change& c : earlier->changes)
      if (c.kind == Change::Kind::rec) {
        subject = c.id;
        break;
      }
    ctx.log("undid", subject, "Undid " + (earlier->toast ? earlier->toast->text : earlier->op));
    // Only an undo logs and reports skips, for example "Undone: Renamed · 2 fields changed since;
    // kept".
    if (r.skipped > 0) text += " · " + plural(r.skipped, " field", " fields") + " changed since; kept";
  }
  Outcome out;
  out.toast = Toast{text, false, std::nullopt};
  // Returns to where the earlier operation navigated.
  out.nav = earlier->nav;
  return std::optional<Outcome>(out);
}

bool allowsWebAndCli(const OpDef& def) {
  // The operation's roles must include both web and cli.
  auto has = [&](const char* role) { return std::find(def.roles.begin(), def.roles.end(), role) != def.roles.end(); };
  return has("web") && has("cli");
}

// The bulk label as a toast: control characters removed, at most 40 code
// points (39 and "…" when longer).
std::string bulkToast(std::string_view label) {
  std::u32string kept;
  for (char32_t c : unicode::decodeUtf8(label))
    if (!(c <= 0x1F || (c >= 0x7F && c <= 0x9F))) kept.push_back(c);
  if (kept.size() > 40) {
    kept.resize(39);
    kept.push_back(U'…');
  }
  return unicode::encodeUtf8(kept);
}

// The online variant must contain at least one online call, and only that variant may contain
// online calls at all.
Exec bulkExec(bool online) {
  return [online](OpContext& ctx, const Value& args) -> Result<std::optional<Outcome>> {
    const Value& steps = args["steps"];
    if (!steps.isArray() || steps.size() == 0) return OpError::invalid("Nothing selected", std::string("steps"));
    // At most 1000 steps are allowed; the message writes the number with a dot separating the
    // thousands.
    if (steps.size() > 1000) return OpError::invalid("Select at most 1.000", std::string("steps"));
    const Registry& reg = ctx.registry();
    // Every step names a known operation with its generated identifiers
    // before any step is expanded or runs, so a bad step anywhere in the
    // list is the error reported.
    for (const Value& step : steps.items()) {
      const std::string& name = step["op"].asString();
      const OpDef* def = reg.find(name);
      if (!def) return OpError::invalid("Unknown op " + name);
      for (const std::string& id : def->ids)
        if (!step["args"].find(id)) return OpError::invalid(name + " needs " + id);
    }
    bool anyOnline = false;
    for (const Value& step : steps.items()) {
      const std::string& name = step["op"].asString();
      // A step may expand into several calls against the current state. Steps are expanded one at
      // a time, after the earlier ones have run.
      auto calls = expandCall(*ctx.state(), name, step["args"]);
      if (!calls) return calls.error();
      for (const auto& expanded : *calls) {
        const std::string& op = expanded.first;
        const Value& a = expanded.second;
        const OpDef* d = reg.find(op);
        if (!d) return OpError::invalid("Unknown op " + op);
        // These are refused even when the catalogue marks them for bulk: bulk itself, agent and
        // proposal operations, body edits, undo and redo.
        static const char* kNever[] = {"view.bulk", "view.bulkOnline", "agent.apply", "proposal.approve",
                                       "body.set", "undo", "redo"};
        bool never = std::any_of(std::begin(kNever), std::end(kNever), [&](const char* n) { return op == n; });
        // Unlike the first pass, this check runs while the calls are executing, so a bad expanded
        // call stops the run after the earlier calls have run.
        if (!d->bulk || never || d->isProtected || !d->undoable || !allowsWebAndCli(*d))
          return OpError{ErrorCode::forbidden, d->label + " can't run on several at once", std::nullopt,
                         std::nullopt};
        if (d->online) {
          if (!online) return OpError::invalid("Use view.bulkOnline");
          anyOnline = true;
        }
        // A call with null arguments receives an empty object.
        auto outcome = d->exec(ctx, a.isNull() ? Value(json::Members{}) : a);
        if (!outcome) return outcome.error();
      }
    }
    // An online bulk with no online call is refused and points to view.bulk.
    if (online && !anyOnline) return OpError::invalid("Use view.bulk");
    std::string label = args["label"].isString() ? args["label"].asString() : "Change several";
    Outcome out;
    out.toast = Toast{bulkToast(label), true, std::nullopt};
    return std::optional<Outcome>(out);
  };
}

}  // namespace

void addEngineOps(ExecTable& execs) {
  // Undo and redo share runReversal and differ only in its flag.
  execs["undo"] = [](OpContext& ctx, const Value& args) { return runReversal(ctx, args, true); };
  execs["redo"] = [](OpContext& ctx, const Value& args) { return runReversal(ctx, args, false); };
  execs["view.bulk"] = bulkExec(false);
  execs["view.bulkOnline"] = bulkExec(true);
}

namespace {

// Registers, in catalogue order, every operation whose exec exists.
Registry build() {
  // Gathers the exec of each module, then defines operations in catalogue order. Catalogue entries
  // with no exec are skipped, and an exec with no catalogue entry is never registered.
  ExecTable execs;
  addEngineOps(execs);
  addIntakeOps(execs);
  addNotesOps(execs);
  addFoldersOps(execs);
  addRemindersOps(execs);
  addTodosOps(execs);
  addLinksOps(execs);
  addFacetsOps(execs);
  addPropsOps(execs);
  Registry r;
  for (const CatalogueEntry& c : catalogue()) {
    auto exec = execs.find(c.name);
    if (exec == execs.end()) continue;
    r.define({std::string(c.name), std::string(c.label), c.online, c.undoable,
              std::vector<std::string>(c.roles.begin(), c.roles.end()),
              std::vector<std::string>(c.ids.begin(), c.ids.end()), c.bulk, c.isProtected, exec->second});
  }
  // The old task names are aliased only when their targets were registered.
  if (r.find("todo.status")) r.alias("task.setStatus", "todo.status", false);
  if (r.find("todo.move")) r.alias("task.move", "todo.move", false);
  return r;
}

}  // namespace

const Registry& defaultRegistry() {
  // Built once, on the first call; a function-local static is initialised in a thread-safe way.
  static const Registry registry = build();
  return registry;
}

}  // namespace folian::engine
