// Changes from other actors: agent batches, proposals held for the owner,
// edits made outside.
#include <algorithm>
#include <cmath>

#include "engine/ops.h"
#include "folian/engine/catalogue.h"
#include "folian/records/ids.h"
#include "folian/records/indexes.h"
#include "folian/records/model.h"
#include "folian/unicode.h"
#include "records/record_rules.h"
#include "records/schema.h"

namespace folian::engine {
namespace {

using json::Value;
using Out = Result<std::optional<Outcome>>;

OpError forbidden(std::string message) {
  return OpError{ErrorCode::forbidden, std::move(message), std::nullopt, std::nullopt};
}

// Cuts a text to `max` code points.
std::string cut(std::string_view text, std::size_t max) {
  // Decoding first keeps multi-byte characters whole. For example, cutting "čaj" to 2 keeps "ča",
  // three bytes.
  std::u32string cps = unicode::decodeUtf8(text);
  if (cps.size() > max) cps.resize(max);
  return unicode::encodeUtf8(cps);
}

// Toasts offer undo by default; execOp withdraws it when the result isn't undoable.
Outcome toastOf(std::string text) {
  Outcome o;
  o.toast = Toast{std::move(text), true, std::nullopt};
  return o;
}

// Only the two agent actors may apply a batch. Each call must name a registered op, other than
// agent.apply itself, whose roles include the caller's intake role. Calls run in order in the same
// context, so the first refused or failing call fails the whole batch and none of it is kept.
Out agentApply(OpContext& ctx, const Value& args) {
  const std::string& who = ctx.call().actor.who;
  if (who != "agent/claude" && who != "agent/wiki")
    return forbidden("Only the agent intake applies agent submissions");
  std::string role = who == "agent/wiki" ? "wiki-intake" : "agent-intake";
  const Value& calls = args["calls"];
  if (!calls.isArray() || calls.size() == 0) return OpError::invalid("Nothing to apply", std::string("calls"));
  for (const Value& call : calls.items()) {
    const std::string& name = call["op"].asString();
    const OpDef* def = ctx.registry().find(name);
    if (!def) return OpError::invalid("Unknown op " + name);
    if (name == "agent.apply" || std::find(def->roles.begin(), def->roles.end(), role) == def->roles.end())
      return forbidden("Agents can't run " + name);
    // Null args become an empty object.
    if (auto e = runNested(ctx, name, call["args"].isNull() ? Value(json::Members{}) : call["args"])) return *e;
  }
  // Without a string summary a default is used, cut to 200 code points.
  std::string summary = args["summary"].isString() ? args["summary"].asString() : "Agent change";
  return std::optional<Outcome>(toastOf(cut(summary, 200)));
}

// Stores a proposal record with status open. A non-agent proposal may carry a bank line. The
// amount is rounded to a whole number and must then be above zero, so 0.4 is refused while 2.6 is
// kept as 3; payee and reference are cut to 160 code points.
Out proposalCreate(OpContext& ctx, const Value& args) {
  const std::string& id = args["id"].asString();
  if (records::typeOfId(id) != "proposal" || !records::isRecordId(id))
    return OpError::invalid("Bad proposal id", std::string("id"));
  bool agent = args["source"].asString() == "agent";
  std::optional<Value> line;
  if (!agent && args.find("line") && !args["line"].isNull()) {
    const Value& l = args["line"];
    double amount = std::round(l["amount"].asNumber());
    if (!l["date"].isString() || !records::schema::isDay(l["date"].asString()) || !l["amount"].isNumber() ||
        !(amount > 0))
      return OpError::invalid("A bank line needs a date and an amount", std::string("line"));
    line = Value::object({{"date", l["date"]},
                          {"amount", amount},
                          {"payee", cut(l["payee"].asString(), 160)},
                          {"reference", cut(l["reference"].asString(), 160)}});
  }
  // A proposal needs ops, a line, or both. Here the ops need only registered names; their
  // arguments are first checked when approval runs them.
  const Value& ops = args["ops"];
  if (ops.isNull() && !line) return OpError::invalid("A proposal needs at least one change");
  if (!ops.isNull() && !ops.isArray()) return OpError::invalid("A proposal needs at least one change");
  if (ops.size() == 0 && !line) return OpError::invalid("A proposal needs at least one change");
  for (const Value& call : ops.items())
    if (!ctx.registry().find(call["op"].asString())) return OpError::invalid("Unknown op " + call["op"].asString());
  std::string summary = cut(args["summary"].isString() ? args["summary"].asString() : "Proposed change", 300);
  // An agent proposal keeps source agent, and every other proposal is recorded as import. The file
  // and rationale are kept only when they are strings.
  json::Members rec{{"id", id},
                    {"type", "proposal"},
                    {"slug", records::idSuffix(id)},
                    {"title", Value()},
                    {"source", agent ? "agent" : "import"},
                    {"summary", summary},
                    {"ops", ops.isArray() ? ops : Value(json::Array{})}};
  if (args["file"].isString()) rec.emplace_back("file", args["file"]);
  if (args["rationale"].isString()) rec.emplace_back("rationale", args["rationale"]);
  rec.emplace_back("status", "open");
  if (line) rec.emplace_back("line", *line);
  auto made = ctx.create(Value(std::move(rec)));
  if (!made) return made.error();
  ctx.log("proposed", id, summary);
  return std::optional<Outcome>(toastOf("Proposed: " + summary));
}

// Loads the proposal and refuses one already decided, naming its status, e.g. "Already approved".
Result<Record> openProposal(OpContext& ctx, const Value& args) {
  auto p = ctx.must(args["id"].asString(), "proposal");
  if (!p) return p.error();
  const std::string& status = (*p)["status"].asString();
  if (status != "open") return OpError::invalid("Already " + status);
  return p;
}

// Only a proposal with a bank line can be classified. Its ops are replaced wholesale by the chosen
// calls, whose names must be registered.
Out proposalClassify(OpContext& ctx, const Value& args) {
  auto p = openProposal(ctx, args);
  if (!p) return p.error();
  if (!(*p)["line"].isObject()) return OpError::invalid("Only an unmatched bank line is classified");
  const Value& ops = args["ops"];
  if (!ops.isArray() || ops.size() == 0) return OpError::invalid("Choose what it pays", std::string("ops"));
  for (const Value& call : ops.items())
    if (!ctx.registry().find(call["op"].asString())) return OpError::invalid("Unknown op " + call["op"].asString());
  auto next = ctx.patch((*p)["id"].asString(), {{"ops", ops}});
  if (!next) return next.error();
  ctx.log("proposed", (*p)["id"].asString(), "Classified: " + (*p)["summary"].asString());
  return std::optional<Outcome>();
}

// When only is an array of indexes, just those ops run; otherwise all of them do. Example: only
// [0, 2] on three ops runs the first and the third, and indexes out of range are ignored.
Out proposalApprove(OpContext& ctx, const Value& args) {
  auto p = openProposal(ctx, args);
  if (!p) return p.error();
  const std::string id = (*p)["id"].asString();
  const json::Array& ops = (*p)["ops"].items();
  std::vector<Value> chosen;
  const Value& only = args["only"];
  for (std::size_t i = 0; i < ops.size(); ++i) {
    bool picked = !only.isArray();
    for (const Value& pos : only.items()) picked = picked || pos.asNumber() == static_cast<double>(i);
    if (picked) chosen.push_back(ops[i]);
  }
  if (chosen.empty())
    return OpError::invalid((*p)["line"].isObject() ? "Classify the line first: choose what it pays"
                                                     : "Nothing to approve");
  std::vector<Change> before = ctx.changes();
  // The chosen ops run in their stored order in this context; the first error aborts the approval
  // and the whole call.
  for (const Value& call : chosen)
    if (auto e = runNested(ctx, call["op"].asString(), call["args"].isNull() ? Value(json::Members{}) : call["args"]))
      return *e;
  // For an agent proposal, every body changed so far in this call is flagged as outside. Otherwise
  // the approving actor could be one whose writes markOutside leaves unflagged.
  if ((*p)["source"].asString() == "agent") {
    for (const Change& c : ctx.changes()) {
      if (c.kind != Change::Kind::body) continue;
      const Record* r = ctx.get(c.id);
      if (!r || !records::hasFacet(*r, "body") || (*r)["body"]["outside"].asBool()) continue;
      json::Members body = (*r)["body"].members();
      body.emplace_back("outside", true);
      ctx.patch(c.id, {{"body", Value(std::move(body))}}, false);
    }
  }
  const std::string& summary = (*p)["summary"].asString();
  // The status and decision time are set only after all chosen ops succeed.
  auto done = ctx.patch(id, {{"status", Value("approved")}, {"decided", Value(ctx.now())}});
  if (!done) return done.error();
  ctx.log("approved", id, "Approved: " + summary);
  return std::optional<Outcome>(toastOf("Approved: " + summary));
}

// Rejecting a proposal that is already decided changes nothing and returns no outcome; it is not
// an error.
Out proposalReject(OpContext& ctx, const Value& args) {
  auto p = ctx.must(args["id"].asString(), "proposal");
  if (!p) return p.error();
  if ((*p)["status"].asString() != "open") return std::optional<Outcome>();
  const std::string id = (*p)["id"].asString();
  const std::string& summary = (*p)["summary"].asString();
  auto done = ctx.patch(id, {{"status", Value("rejected")}, {"decided", Value(ctx.now())}});
  if (!done) return done.error();
  ctx.log("rejected", id, "Rejected: " + summary);
  return std::optional<Outcome>(toastOf("Rejected: " + summary));
}

// Applies raw changes in list order. A body change sets the text, or clears it on null. A record
// change with an object restores that record under the same id; one without an object removes the
// record if it exists and otherwise does nothing. The first malformed entry fails the call, so
// earlier entries aren't kept either.
Out manualApply(OpContext& ctx, const Value& args) {
  const Value& changes = args["changes"];
  if (!changes.isArray()) return OpError::invalid("The changes must be a list", std::string("changes"));
  for (const Value& c : changes.items()) {
    const std::string& id = c["id"].asString();
    if (!records::isRecordId(id)) return OpError::invalid("Each change needs a record identifier", std::string("changes"));
    if (c["kind"].asString() == "body") {
      const Value& text = c["after"];
      if (!text.isNull() && !text.isString()) return OpError::invalid("A body is text or null", std::string("changes"));
      ctx.setBody(id, text.isString() ? std::optional<std::string>(text.asString()) : std::nullopt);
    } else if (c["kind"].asString() == "rec") {
      const Value& after = c["after"];
      if (after.isObject()) {
        if (after["id"].asString() != id) return OpError::invalid("A record change must keep its identifier", std::string("changes"));
        ctx.restore(after);
      } else if (ctx.get(id)) {
        auto gone = ctx.remove(id);
        if (!gone) return gone.error();
      }
    } else {
      return OpError::invalid("A change is of kind rec or body", std::string("changes"));
    }
  }
  return std::optional<Outcome>();
}

}  // namespace

// Fills the exec table with the intake handlers under their op names.
void addIntakeOps(ExecTable& execs) {
  execs["agent.apply"] = agentApply;
  execs["proposal.create"] = proposalCreate;
  execs["proposal.classify"] = proposalClassify;
  execs["proposal.approve"] = proposalApprove;
  execs["proposal.reject"] = proposalReject;
  execs["manual.apply"] = manualApply;
}

}  // namespace folian::engine
