/*
 * Builds reminder presets from the stamp now. They are today at 18:00 (only before 17:30),
 * tomorrow at 09:00 and the next Monday at 09:00, each labelled with its date from weekdayDate. A
 * now that fails weekdayOf or parseStamp gives an empty list. A day that can't be worked out drops
 * only its own preset.
 */
#include "folian/time/presets.h"

#include <optional>

#include "folian/time/dates.h"

namespace folian::time {

std::vector<ReminderPreset> reminderPresets(std::string_view now) {
  std::vector<ReminderPreset> presets;
  std::string today(now.substr(0, 10));
  auto wd = weekdayOf(today);
  if (!wd || !parseStamp(now)) return presets;
  auto add = [&](const char* key, const char* label, const std::optional<std::string>& day,
                 const char* clock) {
    if (!day) return;
    auto date = weekdayDate(*day, today);
    if (!date) return;
    presets.push_back({key, label, *day + "T" + clock, *date});
  };
  // The clock is read from characters 11–15 of the stamp. A date-only now counts as midnight, so
  // the today preset is offered.
  double minutes = now.size() >= 16 ? minutesOf(now.substr(11, 5)) : 0;
  if (minutes < 17 * 60 + 30) add("today", "Today 18:00", today, "18:00:00");
  add("tomorrow", "Tomorrow 09:00", addDays(today, 1), "09:00:00");
  // Tomorrow when today is Sunday; a Monday gives the Monday a week later.
  add("monday", "Next Monday 09:00", addDays(today, *wd == 0 ? 1 : 8 - *wd), "09:00:00");
  return presets;
}

}  // namespace folian::time
