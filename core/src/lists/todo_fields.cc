// The Todos page's fields, their values, the search and the quick filters.
#include "lists/todo_fields.h"

#include <algorithm>

#include "documents/library.h"
#include "folian/records/ids.h"
#include "folian/records/indexes.h"
#include "folian/records/text.h"

namespace folian::lists {
namespace {

using json::Value;

// A record counts as archived when archived holds anything but null or false, such as true or a
// string.
bool archivedRecord(const Value& r) {
  const Value& a = r["archived"];
  return !a.isNull() && !(a.isBool() && !a.asBool());
}

// Collects every unarchived record of the type, each keyed by its id without the prefix and
// labelled by its title, ordered by titleKey. The stable sort keeps storage order among records
// with equal keys.
std::vector<Option> refOptions(const records::VaultState& state, std::string_view type) {
  std::vector<std::pair<std::string, Option>> keyed;
  for (const records::Record& r : records::recordsOfType(state, type)) {
    if (archivedRecord(r)) continue;
    const std::string& title = r["title"].asString();
    keyed.push_back(
        {documents::titleKey(title), Option{records::idSuffix(r["id"].asString()), title}});
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Option> out;
  out.reserve(keyed.size());
  for (auto& k : keyed) out.push_back(std::move(k.second));
  return out;
}

// An absent optional string becomes null.
Value optional(const std::optional<std::string>& s) { return s ? Value(*s) : Value(); }

// Returns the first ten characters of a string, which is the day part of a stamp; a non-string or
// shorter text gives null.
Value dayOf(const Value& v) {
  if (!v.isString() || v.asString().size() < 10) return Value();
  return Value(v.asString().substr(0, 10));
}

}  // namespace

// Status options follow the order of time::kStatuses. Ref options are read from state at this
// call, so a record added later appears only once the table is built again.
Fields todoFields(const records::VaultState& state) {
  Field status{"status", "Status", Kind::select, {}, {}, true, true};
  for (std::string_view s : time::kStatuses)
    status.options.push_back({std::string(s), std::string(time::statusLabel(s))});
  return {status,
          {"project", "Project", Kind::ref, refOptions(state, "project"), {"project"}, false, true},
          {"place", "Place", Kind::ref, refOptions(state, "place"), {"place"}, false, true},
          {"day", "When", Kind::date, {}, {}, true, false},
          {"deadline", "Deadline", Kind::date, {}, {}, true, false},
          {"person", "People", Kind::ref, refOptions(state, "person"), {"person"}, false, false},
          {"reminder", "Has reminder", Kind::boolean, {}, {}, false, false},
          {"repeat", "Repeats", Kind::boolean, {}, {}, false, false},
          {"created", "Created", Kind::date, {}, {}, true, false},
          {"done", "Done date", Kind::date, {}, {}, true, false}};
}

// An unknown key gives null. reminder is true only for a non-empty reminders array, and repeat
// only for a present, non-empty repeat. created and done give the day part, and done is null when
// unset.
Value todoFieldValue(const time::TodoView& v, std::string_view key) {
  if (key == "status") return Value(time::statusOf(v));
  if (key == "project") return optional(time::projectOf(v));
  if (key == "place") return optional(time::placeOf(v));
  if (key == "day") return optional(v.day);
  if (key == "deadline") return optional(v.deadline);
  if (key == "person") return Value(json::Array(v.people.begin(), v.people.end()));
  if (key == "reminder") {
    const Value& list = v.record["reminders"];
    return Value(list.isArray() && !list.items().empty());
  }
  if (key == "repeat") return Value(v.repeat.has_value() && !v.repeat->empty());
  if (key == "created") return dayOf(v.record["created"]);
  if (key == "done") return v.done ? dayOf(Value(*v.done)) : Value();
  return Value();
}

// Pairs each applying clause with its field once, here; a clause whose key names no field is
// dropped and never tested. Test points into filter_ and fields_, which is why the matcher owns
// its copies and cannot be copied. Those members are set before the body runs.
TodoMatcher::TodoMatcher(Fields fields, Filter filter, std::string_view search, std::string today)
    : fields_(std::move(fields)),
      filter_(std::move(filter)),
      search_(records::normalizeText(search)),
      today_(std::move(today)) {
  for (const Clause* c : filter_.applying())
    if (const Field* f = findField(fields_, c->key)) tests_.push_back({c, f});
}

bool TodoMatcher::passesFilter(const time::TodoView& todo) const {
  return std::all_of(tests_.begin(), tests_.end(), [&](const Test& t) {
    return matches(*t.clause, *t.field, todoFieldValue(todo, t.field->key), today_);
  });
}

bool TodoMatcher::passesSearch(const time::TodoView& todo) const {
  return searchHit(search_, todo.text);
}

// Compares each valid clause's written form with each quick filter's clause, and returns the first
// quick filter in table order that is present. A filter marked tooLong never counts any as on.
// Example: status:waiting;day:today gives 0, since Today comes before Waiting.
int quickOn(const Filter& filter) {
  if (filter.tooLong) return -1;
  for (int i = 0; i < static_cast<int>(std::size(kTodoQuickFilters)); ++i) {
    std::string_view want = kTodoQuickFilters[i].clause;
    if (std::any_of(filter.clauses.begin(), filter.clauses.end(),
                    [&](const Clause& c) { return c.valid && writeClause(c) == want; }))
      return i;
  }
  return -1;
}

// Rebuilds the filter without the clauses of the quick filter that is on, matched by written form;
// invalid clauses are kept. index must lie within kTodoQuickFilters. Example: with day:today on,
// pressing Today (0) leaves only the rest, and pressing Overdue (1) gives the rest, a semicolon,
// then day:overdue.
std::string pressQuick(const Filter& filter, int index) {
  int on = quickOn(filter);
  std::vector<Clause> kept;
  for (const Clause& c : filter.clauses) {
    std::string text = writeClause(c);
    if (on >= 0 && text == kTodoQuickFilters[on].clause) continue;
    kept.push_back(c);
  }
  std::string rest = writeFilter(kept);
  if (on == index) return rest;
  std::string added(kTodoQuickFilters[index].clause);
  return rest.empty() ? added : rest + ";" + added;
}

}  // namespace folian::lists
