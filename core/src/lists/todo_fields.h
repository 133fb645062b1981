// The Todos page's field table for filters, how each field reads a todo,
// the page's search, and its quick filters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "folian/json.h"
#include "folian/records/state.h"
#include "folian/time/todos.h"
#include "lists/filter.h"

namespace folian::lists {

// status, project, place, day, deadline, person, reminder, repeat, created,
// done; ref fields carry the records they may name as options (id without
// its prefix, title), in title order.
Fields todoFields(const records::VaultState& state);

// The value of a field of a todo: a string, a list of strings, a bool or null.
json::Value todoFieldValue(const time::TodoView& todo, std::string_view key);

// A parsed filter and search, ready to test todos.
class TodoMatcher {
 public:
  // Keeps its own copy of the fields and the filter.
  TodoMatcher(Fields fields, Filter filter, std::string_view search, std::string today);
  TodoMatcher(const TodoMatcher&) = delete;
  TodoMatcher& operator=(const TodoMatcher&) = delete;
  bool passesFilter(const time::TodoView& todo) const;
  bool passesSearch(const time::TodoView& todo) const;
  bool searching() const { return !search_.empty(); }

 private:
  struct Test {
    const Clause* clause;
    const Field* field;
  };
  Fields fields_;
  Filter filter_;
  std::vector<Test> tests_;
  std::string search_;  // folded
  std::string today_;
};

struct QuickFilter {
  std::string_view label;
  std::string_view clause;
};
inline constexpr QuickFilter kTodoQuickFilters[] = {{"Today", "day:today"},
                                                    {"Overdue", "day:overdue"},
                                                    {"Waiting", "status:waiting"},
                                                    {"No date", "day:none"}};

// The index of the quick filter that is on (all its clauses are in the
// filter), or -1.
int quickOn(const Filter& filter);
// The filter after pressing a quick filter: off removes its clauses; on
// replaces those of the one that is on and keeps the others.
std::string pressQuick(const Filter& filter, int index);

}  // namespace folian::lists
