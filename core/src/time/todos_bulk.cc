// The bulk actions of the Todos page's selection: which operations each
// runs on the selected todos as one change, the text of its toast, and why
// an action is unavailable for a selection.
#include <unordered_set>

#include "folian/engine/catalogue.h"
#include "folian/records/indexes.h"
#include "folian/time/dates.h"
#include "folian/time/todos_page.h"

namespace folian::time {
namespace {

using json::Value;

// Selections above this size are turned away with a disabled plan instead of being planned.
constexpr std::size_t kMostSelected = 1000;

std::string countPhrase(std::size_t n) { return std::to_string(n) + (n == 1 ? " todo" : " todos"); }

// Wraps an operation name and its arguments into an OpStep whose args is a JSON object.
OpStep step(std::string name, json::Members args) {
  return {std::move(name), Value(std::move(args))};
}

// True when any step's catalogue entry is marked online; names the catalogue does not know count
// as offline.
bool needsConnection(const std::vector<OpStep>& ops) {
  for (const OpStep& s : ops) {
    const engine::CatalogueEntry* e = engine::catalogueEntry(s.name);
    if (e && e->online) return true;
  }
  return false;
}

}  // namespace

bool isBulkAction(std::string_view action) {
  return action == "done" || action == "day" || action == "status" || action == "project" ||
         action == "delete";
}

// Turns a selection and an action into op steps applied as one change, plus a toast text.
// Malformed requests (unknown action, empty ids, bad value) are errors. A selection the action
// cannot serve comes back with disabled set and no ops, and a missing value for day, status or
// project comes back with pick set.
Result<BulkPlan> planBulk(const records::VaultState& state, const BulkRequest& req) {
  if (!isBulkAction(req.action))
    return OpError::invalid("Unknown action " + req.action, std::string("action"));
  if (req.ids.empty()) return OpError::invalid("Nothing selected", std::string("ids"));
  BulkPlan plan;
  if (req.ids.size() > kMostSelected) {
    plan.disabled = "Select at most 1.000";
    return plan;
  }
  // Each todo once, at its first place in the selection; an id that names
  // no todo (any more) makes the action one that does not fit them all.
  std::vector<TodoView> todos;
  std::unordered_set<std::string> seen;
  for (const std::string& id : req.ids) {
    auto v = todoById(state, id);
    if (!v) {
      plan.disabled = "Not for every selected one";
      return plan;
    }
    if (seen.insert(v->id).second) todos.push_back(std::move(*v));
  }
  if (req.action == "delete") {
    for (const TodoView& v : todos)
      if (records::deletableReason(v.record, state)) {
        plan.disabled = "Not for every selected one";
        return plan;
      }
  }

  std::string c = countPhrase(todos.size());
  bool needsValue = req.action == "day" || req.action == "status" || req.action == "project";
  if (needsValue && !req.value) {
    plan.pick = req.action;
    // Only the delete action goes online; none of the picked ones does.
    return plan;
  }
  std::string text;
  if (req.action == "done") {
    bool allDone = true;
    for (const TodoView& v : todos) allDone = allDone && v.done.has_value();
    for (const TodoView& v : todos)
      if (allDone || !v.done)
        plan.ops.push_back(step("todo.toggle", {{"id", v.id}, {"at", req.now}}));
    text = (allDone ? "Reopened " : "Done · ") + c;
  } else if (req.action == "delete") {
    // Each deletion passes notes set to keep.
    for (const TodoView& v : todos)
      plan.ops.push_back(step("delete", {{"id", v.id}, {"notes", "keep"}}));
    text = "Deleted " + c;
  } else if (req.action == "day") {
    const Value& day = *req.value;
    // A null value means unplan; any other value must be a string that isDay accepts.
    if (!day.isNull() && !(day.isString() && isDay(day.asString())))
      return OpError::invalid("Pick a day", std::string("value"));
    for (const TodoView& v : todos) {
      if (day.isNull()) {
        if (v.day) plan.ops.push_back(step("todo.unplan", {{"id", v.id}}));
      } else if (v.day != day.asString()) {
        plan.ops.push_back(step("todo.plan", {{"id", v.id}, {"day", day}}));
      }
    }
    text = (day.isNull() ? "Unplanned " : "Planned ") + c;
  } else if (req.action == "status") {
    const Value& status = *req.value;
    if (!status.isString() || !isStatus(status.asString()))
      return OpError::invalid("Pick a status", std::string("value"));
    for (const TodoView& v : todos)
      if (statusOf(v) != status.asString())
        plan.ops.push_back(step("todo.move", {{"id", v.id}, {"status", status}, {"at", req.now}}));
    text = "Moved " + c + " to " + std::string(statusLabel(status.asString()));
  } else {
    const Value& project = *req.value;
    std::string name = "No project";
    if (!project.isNull()) {
      const records::Record* r = project.isString() ? state.getRecord(project.asString()) : nullptr;
      // The value must name an existing record of type project; anything else is a notFound error.
      if (!r || (*r)["type"].asString() != "project")
        return OpError{ErrorCode::notFound, "Pick a project", std::string("value"), std::nullopt};
      name = (*r)["title"].asString();
    }
    std::optional<std::string> target =
        project.isNull() ? std::nullopt : std::optional<std::string>(project.asString());
    for (const TodoView& v : todos)
      if (projectOf(v) != target)
        plan.ops.push_back(step("todo.move", {{"id", v.id}, {"project", project}}));
    text = "Moved " + c + " to " + name;
  }
  // Offline, a plan holding any online step is dropped whole rather than run in part.
  if (req.offline && needsConnection(plan.ops)) {
    plan.ops.clear();
    plan.disabled = "Needs connection";
    return plan;
  }
  // The toast text goes through truncate with a limit of 32.
  plan.done = truncate(text, 32);
  return plan;
}

}  // namespace folian::time
