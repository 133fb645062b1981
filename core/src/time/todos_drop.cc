// What a drop of todos on a group, column or navigation entry, a move of
// one todo within its group, and the "Move to…" entries turn into.
#include <algorithm>
#include <variant>

#include "folian/records/model.h"
#include "folian/time/dates.h"
#include "folian/time/todos_page.h"
#include "time/todos_page_index.h"

namespace folian::time {
namespace {

using json::Value;

// A drop key read into its kind and argument.
struct Target {
  enum class Kind { status, done, project, day, nodate, keep, none } kind;
  std::string arg;  // the status, project id ("" for none), day or group key
  bool navToday = false;  // the navigation's Today: its own wording
};

// The refusal shown for navigation entries other than Today, Anytime and projects.
constexpr std::string_view kNavRefusal = "Drop on a project, Today or Anytime";

// substr clamps, so a string shorter than the prefix simply fails the comparison.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The target of a key, a refusal text, or an error for a key that is none.
Result<std::variant<Target, std::string>> readKey(const records::VaultState& state, std::string_view key,
                                                  std::string_view today) {
  using Out = std::variant<Target, std::string>;
  // Accepted keys are nav:today, nav:anytime, nav:p:<id>, status:<status>, done, nodate,
  // project:<id>, day:<day>, keep:<group> and none:<anything>; anything else is an Unknown drop
  // error.
  auto bad = [&] { return OpError::invalid("Unknown drop " + std::string(key), std::string("drop")); };
  // An empty id means No project and is not looked up; a non-empty id must name a record of type
  // project, else notFound.
  auto project = [&](std::string id) -> Result<Out> {
    if (!id.empty()) {
      const records::Record* r = state.getRecord(id);
      if (!r || (*r)["type"].asString() != "project")
        return OpError{ErrorCode::notFound, "Pick a project", std::string("drop"), std::nullopt};
    }
    return Out(Target{Target::Kind::project, std::move(id)});
  };
  if (startsWith(key, "nav:")) {
    std::string_view rest = key.substr(4);
    // Today becomes a day target on the given today, flagged so labels say Today instead of the
    // date.
    if (rest == "today") return Out(Target{Target::Kind::day, std::string(today), true});
    if (rest == "anytime") return Out(Target{Target::Kind::nodate, ""});
    if (startsWith(rest, "p:")) return project(std::string(rest.substr(2)));
    // Any other navigation entry is refused rather than treated as an error.
    return Out(std::string(kNavRefusal));
  }
  if (startsWith(key, "status:")) {
    std::string status(key.substr(7));
    if (!isStatus(status)) return bad();
    if (status == "done") return Out(Target{Target::Kind::done, ""});
    return Out(Target{Target::Kind::status, status});
  }
  if (key == "done") return Out(Target{Target::Kind::done, ""});
  if (key == "nodate") return Out(Target{Target::Kind::nodate, ""});
  if (startsWith(key, "project:")) return project(std::string(key.substr(8)));
  if (startsWith(key, "day:")) {
    std::string day(key.substr(4));
    if (!isDay(day)) return bad();
    return Out(Target{Target::Kind::day, day});
  }
  // keep: needs a group key after the colon; a bare keep: falls through to an Unknown drop.
  if (startsWith(key, "keep:") && key.size() > 5) return Out(Target{Target::Kind::keep, std::string(key.substr(5))});
  if (startsWith(key, "none:")) return Out(std::string("This group takes no drops"));
  return bad();
}

bool satisfies(const TodoView& v, const Target& t) {
  switch (t.kind) {
    case Target::Kind::status: return statusOf(v) == t.arg;
    case Target::Kind::done: return v.done.has_value();
    case Target::Kind::project: return projectOf(v).value_or("") == t.arg;
    case Target::Kind::day: return v.day == t.arg;
    case Target::Kind::nodate: return !v.day;
    default: return true;
  }
}

// The day's label in hover texts and toasts: weekdayDate with the year, or
// "Today" for the navigation entry.
std::string dayLabel(const Target& t) { return t.navToday ? "Today" : weekdayDate(t.arg).value_or(t.arg); }

// "Move to …"'s object: the status label, the project's title, "No project".
std::string moveObject(const records::VaultState& state, const Target& t) {
  if (t.kind == Target::Kind::status) return std::string(statusLabel(t.arg));
  if (t.arg.empty()) return "No project";
  const records::Record* r = state.getRecord(t.arg);
  // A project that no longer resolves shows its id.
  return r ? (*r)["title"].asString() : t.arg;
}

// keep targets get no hover label.
std::optional<std::string> hoverLabel(const records::VaultState& state, const Target& t) {
  switch (t.kind) {
    case Target::Kind::day: return "Plan for " + dayLabel(t);
    case Target::Kind::nodate: return std::string("No date");
    case Target::Kind::done: return std::string("Done");
    case Target::Kind::status:
    case Target::Kind::project: return "Move to " + moveObject(state, t);
    default: return std::nullopt;
  }
}

std::string countPhrase(std::size_t n) { return std::to_string(n) + (n == 1 ? " todo" : " todos"); }

std::string doneText(const records::VaultState& state, const Target& t, std::size_t n, bool reorder) {
  std::string c = countPhrase(n);
  std::string text;
  if (t.kind == Target::Kind::done) text = "Done · " + c;
  else if (t.kind == Target::Kind::nodate && !reorder) text = "Unplanned " + c;
  else if (t.kind == Target::Kind::day && !reorder) text = "Planned " + c + " · " + dayLabel(t);
  else if (reorder || t.kind == Target::Kind::keep) text = "Moved " + c;
  else text = "Moved " + c + " to " + moveObject(state, t);
  return truncate(text, 32);
}

OpStep step(std::string name, json::Members args) { return {std::move(name), Value(std::move(args))}; }

Result<std::vector<TodoView>> findTodos(const records::VaultState& state, const std::vector<std::string>& ids) {
  if (ids.empty()) return OpError::invalid("Nothing selected", std::string("ids"));
  std::vector<TodoView> out;
  for (const std::string& id : ids) {
    auto v = todoById(state, id);
    if (!v) return OpError{ErrorCode::notFound, "Todo not found", std::string("ids"), std::nullopt};
    out.push_back(std::move(*v));
  }
  return out;
}

// Returns a neighbour row's effective rank, stored or defaultRank. No id means no bound, and an
// unknown id is a notFound error naming field.
Result<std::optional<std::string>> neighbourRank(const records::VaultState& state,
                                                 const std::optional<std::string>& id, const char* field) {
  if (!id) return std::optional<std::string>();
  auto v = todoById(state, *id);
  if (!v) return OpError{ErrorCode::notFound, "Todo not found", std::string(field), std::nullopt};
  return std::optional<std::string>(rankOf(*v));
}

}  // namespace

Result<DropPlan> planDrop(const records::VaultState& state, const DropRequest& req) {
  auto todos = findTodos(state, req.ids);
  if (!todos) return todos.error();
  auto read = readKey(state, req.drop, req.today);
  if (!read) return read.error();
  DropPlan plan;
  if (auto* refusal = std::get_if<std::string>(&*read)) {
    plan.refused = *refusal;
    return plan;
  }
  Target target = std::get<Target>(*read);
  // A group that only reorders takes the todos that come from it.
  if (target.kind == Target::Kind::keep && req.from != target.arg) {
    plan.refused = "This group takes no drops";
    return plan;
  }
  // Navigation entries and the board's Done column place nothing among rows.
  bool nav = startsWith(req.drop, "nav:");
  // Rows are placed only when at least one neighbour is given; without one, no rank is written.
  bool placed = !nav && (req.after || req.before);
  // When the drop is not placed, neighbour ids are ignored and never looked up.
  auto after = neighbourRank(state, placed ? req.after : std::nullopt, "after");
  if (!after) return after.error();
  auto before = neighbourRank(state, placed ? req.before : std::nullopt, "before");
  if (!before) return before.error();

  bool all = std::all_of(todos->begin(), todos->end(), [&](const TodoView& v) { return satisfies(v, target); });
  if (all) {
    if (!placed) {
      plan.refused = "Already there";
      return plan;
    }
    if (todos->size() == 1) {
      std::string own = rankOf(todos->front());
      if ((!*after || **after < own) && (!*before || own < **before)) return plan;
    }
  }
  std::vector<std::string> keys;
  if (placed) {
    auto made = ranksBetween(*after, *before, static_cast<int>(todos->size()));
    if (!made) return made.error();
    keys = std::move(made).value();
  }
  for (std::size_t k = 0; k < todos->size(); ++k) {
    const TodoView& v = (*todos)[k];
    json::Members args{{"id", v.id}};
    bool there = satisfies(v, target);
    auto withRank = [&]() {
      if (placed) args.emplace_back("rank", keys[k]);
    };
    switch (target.kind) {
      case Target::Kind::status:
        if (!there) {
          args.emplace_back("status", target.arg);
          args.emplace_back("at", req.now);
        }
        withRank();
        break;
      case Target::Kind::done:
        if (!there) {
          args.emplace_back("status", "done");
          args.emplace_back("at", req.now);
        }
        withRank();
        break;
      case Target::Kind::project:
        if (!there) args.emplace_back("project", target.arg.empty() ? Value() : Value(target.arg));
        withRank();
        break;
      case Target::Kind::day:
        if (!there) {
          plan.ops.push_back(step("todo.plan", {{"id", v.id}, {"day", target.arg}}));
          continue;
        }
        withRank();
        break;
      case Target::Kind::nodate:
        if (!there) {
          plan.ops.push_back(step("todo.unplan", {{"id", v.id}}));
          continue;
        }
        withRank();
        break;
      default:
        withRank();
        break;
    }
    // args holding only the id means nothing changes, so no step is added.
    if (args.size() > 1) plan.ops.push_back(step("todo.move", std::move(args)));
  }
  // The hover label is left out when the drop only reorders.
  plan.label = all ? std::nullopt : hoverLabel(state, target);
  if (todos->size() >= 2) plan.done = doneText(state, target, todos->size(), all);
  return plan;
}

Result<std::vector<OpStep>> planMove(const records::VaultState& state, const PageQuery& query, std::string_view id,
                                     std::string_view dir) {
  if (dir != "up" && dir != "down" && dir != "top" && dir != "bottom")
    return OpError::invalid("Unknown direction " + std::string(dir), std::string("dir"));
  auto groups = todosPage(state, query);
  if (!groups) return groups.error();
  for (const PageGroup& g : *groups) {
    auto it = std::find(g.ids.begin(), g.ids.end(), id);
    if (it == g.ids.end()) continue;
    std::size_t i = static_cast<std::size_t>(it - g.ids.begin());
    std::size_t n = g.ids.size();
    // An index past the end gives no bound; otherwise the bound is that row's effective rank from
    // rankOf.
    auto rankAt = [&](std::size_t k) -> std::optional<std::string> {
      if (k >= n) return std::nullopt;
      return rankOf(*todoById(state, g.ids[k]));
    };
    std::optional<std::string> a, b;
    if (dir == "up" || dir == "top") {
      if (i == 0) return std::vector<OpStep>();
      if (dir == "up") {
        a = i >= 2 ? rankAt(i - 2) : std::nullopt;
        b = rankAt(i - 1);
      } else {
        b = rankAt(0);
      }
    } else {
      if (i + 1 == n) return std::vector<OpStep>();
      if (dir == "down") {
        a = rankAt(i + 1);
        b = rankAt(i + 2);
      } else {
        a = rankAt(n - 1);
      }
    }
    auto key = rankBetween(a, b);
    if (!key) return key.error();
    return std::vector<OpStep>{step("todo.move", {{"id", std::string(id)}, {"rank", *key}})};
  }
  return OpError{ErrorCode::notFound, "Todo not found", std::string("id"), std::nullopt};
}

// Lists the Move to… menu entries for a selection: the statuses on the board, otherwise No project
// and the projects, then No date and Today. Each entry runs planDrop on the whole selection and
// carries its error or refusal message, so entries the selection cannot take are marked.
Value moveTargets(const records::VaultState& state, const std::vector<std::string>& ids, bool board,
                  std::string_view today, std::string_view now) {
  json::Array out;
  auto entry = [&](std::string_view group, std::string label, std::string drop) {
    DropRequest req{ids, drop, std::nullopt, std::nullopt, std::nullopt, std::string(today), std::string(now)};
    auto plan = planDrop(state, req);
    json::Members m{{"group", group}, {"label", std::move(label)}, {"drop", std::move(drop)}};
    if (!plan) m.emplace_back("refused", plan.error().message);
    else if (plan->refused) m.emplace_back("refused", *plan->refused);
    out.push_back(Value(std::move(m)));
  };
  if (board) {
    // The done status uses the plain done key.
    for (std::string_view s : kStatuses)
      entry("Status", std::string(statusLabel(s)), s == "done" ? "done" : "status:" + std::string(s));
  } else {
    entry("Projects", "No project", "project:");
    // Projects whose projectStatusOrder is 2 are left out of the list.
    for (const records::Record* r : sortedProjects(state))
      if (projectStatusOrder(*r) != 2) entry("Projects", (*r)["title"].asString(), "project:" + (*r)["id"].asString());
  }
  entry("When", "No date", "nav:anytime");
  entry("When", "Today", "nav:today");
  return Value(std::move(out));
}

// Serializes the steps as an array of objects, each holding name and args.
Value opStepsToJson(const std::vector<OpStep>& ops) {
  json::Array out;
  for (const OpStep& s : ops) out.push_back(Value::object({{"name", s.name}, {"args", s.args}}));
  return Value(std::move(out));
}

}  // namespace folian::time
