// What happens to a todo's own reminder when its day or time changes: kept,
// moved with the schedule, left where it is, or removed because its new
// moment has passed. Used by the planning operations and by the When
// picker's preview of a change before it is applied.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "folian/time/todos.h"

namespace folian::time {

struct Replan {
  std::string result = "none";    // none, kept, moved, stays, removed
  TodoView merged;                // the view with the patch applied
  std::set<std::string> changed;  // the view fields the patch changes
  std::optional<std::string> at;  // the reminder's moment afterwards
  std::string suffix;             // " · reminder 14:00", for toasts
  std::string line;               // "Reminder moves to tomorrow 14:00"; empty for none
};

// The re-plan of `view`'s reminder for the new day and time (none for
// unplanning) at `now` (a Stamp). Pure.
Replan reminderReplan(const TodoView& view, const std::optional<std::string>& day,
                      const std::optional<std::string>& time, std::string_view now);

}  // namespace folian::time
