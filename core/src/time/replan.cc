#include "time/replan.h"

#include "folian/time/dates.h"
#include "time/reminders.h"

namespace folian::time {

Replan reminderReplan(const TodoView& view, const std::optional<std::string>& day,
                      const std::optional<std::string>& time, std::string_view now) {
  Replan r;
  r.merged = view;
  // The first ten characters of now are its date. They feed the day words in the suffix and the
  // line.
  std::string today(now.substr(0, 10));
  std::string nowFull = fullStamp(now);
  // Without a reminder the result keeps its default "none", and merged is the view unchanged.
  if (!view.reminder) return r;
  auto removed = [&] {
    r.result = "removed";
    r.merged.reminder.reset();
    r.merged.fired.reset();
    r.merged.snoozed.reset();
    r.changed = {"reminder", "fired", "snoozed"};
    r.at.reset();
    r.suffix = " · reminder removed";
    r.line = "Reminder will be removed";
    return r;
  };
  // The moved flag separates a real move, which also clears fired and snoozed, from keeping the
  // same moment.
  auto settled = [&](const std::string& moment, bool moved) {
    r.result = moved ? "moved" : "kept";
    r.at = moment;
    r.suffix = " · " + reminderPhrase(moment, day, today);
    r.line =
        "Reminder moves to " + dayWord(moment.substr(0, 10), today) + " " + moment.substr(11, 5);
    if (moved) {
      r.merged.fired.reset();
      r.merged.snoozed.reset();
      r.changed.insert({"fired", "snoozed"});
    }
    return r;
  };
  if (!view.reminder->at) {
    if (!day) return removed();
    auto moment = dayTimePlus(*day, time ? *time : "09:00", view.reminder->offset);
    if (!moment) return removed();
    // A moment equal to the one the view already gives is kept, so fired and snoozed survive a
    // re-plan that changes nothing.
    if (moment == todoReminderAt(view)) return settled(*moment, false);
    if (*moment <= nowFull) return removed();
    return settled(*moment, true);
  }
  std::string m = fullStamp(*view.reminder->at);
  if (!day || !view.day || m.substr(0, 10) != *view.day) {
    r.result = "stays";
    r.at = m;
    std::string when =
        weekdayDate(m.substr(0, 10), today).value_or(m.substr(0, 10)) + " " + m.substr(11, 5);
    r.suffix = " · reminder stays " + when;
    r.line = "Reminder stays " + when;
    return r;
  }
  std::int64_t shift = daysBetween(*view.day, *day).value_or(0) * 1440;
  if (view.time && time)
    shift += static_cast<std::int64_t>(minutesOf(*time) - minutesOf(*view.time));
  // If addMinutes fails, the moment is unchanged and the reminder counts as kept.
  std::string shifted = addMinutes(m, shift).value_or(m);
  if (shifted == m) return settled(m, false);
  if (shifted <= nowFull) return removed();
  // The moved reminder becomes a fixed moment with a zero offset.
  r.merged.reminder = ReminderSpec{shifted, 0, std::nullopt};
  r.changed.insert("reminder");
  return settled(shifted, true);
}

}  // namespace folian::time
