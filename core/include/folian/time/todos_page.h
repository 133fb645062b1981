// The Todos page's view model: which todos a view holds on a day, how they
// are grouped and ordered (list) or laid out in status columns (board), the
// counts of the navigation, and what a drop or a move turns into.
//
// Everything here reads the per-state page index, built once per state from
// the todo views, so computing a view costs what it shows rather than the
// size of the vault.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folian/json.h"
#include "folian/records/state.h"
#include "folian/result.h"
#include "folian/time/todos.h"

namespace folian::time {

// The views: all, today, upcoming, anytime, done, project (of `record`) and
// place (of `record`).
bool isPageView(std::string_view view);

struct PageQuery {
  std::string view;
  std::string record;  // the project or place of those views: its id or slug
  std::string today;
  std::string grouping;         // "" for the view's default; "project", "day", "status", "none"
  std::string sort = "manual";  // "manual", "when", "deadline", "created", "title"
  bool desc = false;
  bool board = false;  // the four status columns instead of the list's groups
  // Narrows the view to a filter and a search: 0 leaves a todo out, 1 counts
  // it as passing the filter alone, 2 keeps it. Absent: every todo is kept.
  std::function<int(const TodoView&)> narrow;
};

// What a narrowed view kept: the todos that passed the filter and the search,
// and those that passed the filter alone.
struct PageCounts {
  std::size_t matched = 0;
  std::size_t total = 0;
};

struct PageGroup {
  std::string key;
  std::string label;
  std::vector<std::string> ids;
  std::string drop;  // "status:<s>", "done", "project:<id>", "day:<D>", "nodate", "keep:<key>"
  std::optional<std::string> countText;
  bool danger = false;
  bool collapsed = false;
  bool older = false;                // behind "Show older"
  std::optional<std::string> link;   // the view of a project or place group
  std::optional<std::string> empty;  // a board column's text when it holds nothing
};

// The list groups (empty ones left out) or the board columns (all four) of
// a view. Fails for an unknown view, grouping or sort, and with not-found
// when the project or place of the view does not exist.
// With `counts`, the numbers the query's narrowing kept.
Result<std::vector<PageGroup>> todosPage(const records::VaultState& state, const PageQuery& query,
                                         PageCounts* counts = nullptr);
json::Value pageGroupToJson(const PageGroup& group);

// The default grouping of a view: "project", "day", "status" or, for done,
// "completed".
std::string_view defaultGrouping(std::string_view view);

// The navigation: the five views with counts, projects by status and places.
json::Value todosNav(const records::VaultState& state, std::string_view today);

// A drop of todos (in selection order) on a drop key, between the rows
// `after` and `before` when placed among rows.
struct DropRequest {
  std::vector<std::string> ids;
  std::string drop;  // a drop key, or "nav:today", "nav:anytime", "nav:p:<id>", other "nav:…"
  std::optional<std::string> after;
  std::optional<std::string> before;
  std::optional<std::string> from;  // the group the todos were dragged from
  std::string today;
  std::string now;
};

struct OpStep {
  std::string name;
  json::Value args;
};

struct DropPlan {
  std::optional<std::string> refused;  // the reason; then nothing else is set
  std::vector<OpStep> ops;             // empty when nothing happens
  std::optional<std::string> label;    // shown while hovering
  std::optional<std::string> done;     // the toast (and bulk label) for two or more todos
};

// Fails with not-found for an id that names no todo or a project that does
// not exist, and with invalid for a malformed drop key.
Result<DropPlan> planDrop(const records::VaultState& state, const DropRequest& request);

// The one `todo.move` with a new order key that moves a todo up, down, to
// the top or to the bottom of its group in the view; none at the ends.
// Fails with not-found when the view does not show the todo.
Result<std::vector<OpStep>> planMove(const records::VaultState& state, const PageQuery& query,
                                     std::string_view id, std::string_view dir);

// The entries "Move to…" offers for the todos: statuses (board), projects
// and when targets, each with its drop key and its refusal when refused.
json::Value moveTargets(const records::VaultState& state, const std::vector<std::string>& ids,
                        bool board, std::string_view today, std::string_view now);

json::Value opStepsToJson(const std::vector<OpStep>& ops);

// The todos a record's page lists: those whose project, context, about or
// people name the record (archived todos left out), open ones first, then
// done ones, each by day then time (todos without either last), then by
// order key.
struct RelatedTodos {
  std::vector<std::string> ids;  // the open ones, then the done ones
  std::size_t open = 0;
  // What a todo added from the page starts with: people for a person,
  // context for a project or place, about for anything else.
  json::Value defaults;
  std::string placeholder;          // "Add todo for <title>…"
  std::optional<std::string> view;  // the Todos view of a project or place
};

// Fails with not-found when no record has the id.
Result<RelatedTodos> relatedTodos(const records::VaultState& state, std::string_view record);

// A bulk action on selected todos: "done", "day" (value a Day or null),
// "status" (value a status), "project" (value a project id or null) or
// "delete".
bool isBulkAction(std::string_view action);

struct BulkRequest {
  std::string action;
  std::vector<std::string> ids;      // in selection order
  std::optional<json::Value> value;  // absent: not picked yet
  std::string now;
  bool offline = false;
};

struct BulkPlan {
  std::optional<std::string> disabled;  // why the action is unavailable; then nothing else is set
  std::optional<std::string> pick;      // the value still to pick ("day", "status", "project")
  std::vector<OpStep> ops;              // one bulk change; may be empty when all are already so
  std::optional<std::string> done;      // the toast, cut to 32 characters
};

// Fails with invalid for an unknown action, no ids or a bad value, and with
// not-found for a value that names no project.
Result<BulkPlan> planBulk(const records::VaultState& state, const BulkRequest& request);

}  // namespace folian::time
