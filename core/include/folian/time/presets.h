// The quick reminder moments offered when a reminder is set on a record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace folian::time {

struct ReminderPreset {
  std::string key;
  std::string label;
  std::string at;    // a Stamp
  std::string date;  // weekdayDate of the moment's day, ref today
};

// For `now` (a Stamp), in order: "today" at 18:00 while now is before 17:30,
// "tomorrow" at 09:00, and "monday" at 09:00 on the next Monday after today.
// Empty when now is no Stamp.
std::vector<ReminderPreset> reminderPresets(std::string_view now);

}  // namespace folian::time
