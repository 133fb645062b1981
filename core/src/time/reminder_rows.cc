/*
 * Turns a record's reminder entries into the rows its page shows, and works out the moments the
 * snooze menus offer. reminderRows relies on the entry helpers in reminders.h to drop handled or
 * keyless entries, pick a state and compute each effective moment, then orders the rows by that
 * moment. snoozeOnDay picks 09:00 on a day no earlier than today, moving to tomorrow once that
 * moment has passed.
 */
#include "time/reminder_rows.h"

#include <algorithm>

#include "folian/time/dates.h"
#include "time/reminders.h"

namespace folian::time {

using json::Value;

namespace {

// "Today 09:00", "Tomorrow 09:00" or "Thu 12. 3. 09:00".
std::string upcomingText(std::string_view moment, std::string_view today) {
  std::string day(moment.substr(0, 10));
  // With today 2026-03-05, a moment on 2026-03-06 reads "Tomorrow 09:00". If addDays fails, ""
  // never equals a day, and a failed weekdayDate leaves the bare day.
  std::string word = day == today ? "Today"
                     : addDays(today, 1).value_or("") == day
                         ? "Tomorrow"
                         : weekdayDate(day, today).value_or(day);
  return word + " " + clockOf(moment);
}

}  // namespace

std::vector<ReminderRow> reminderRows(const records::Record& owner, std::string_view now) {
  std::vector<ReminderRow> rows;
  // A now shorter than a day yields no rows, because today is taken from its first ten characters.
  if (!ownerActive(owner) || !remindable(owner) || now.size() < 10) return rows;
  const Value& list = owner["reminders"];
  if (!list.isArray()) return rows;
  std::string today(now.substr(0, 10));
  for (const Value& entry : list.items()) {
    // Entries still waiting for acceptance are kept and shown as waiting.
    if (!entry.isObject() || isHandled(entry) || !entry["key"].isString()) continue;
    ReminderRow row;
    row.key = entry["key"].asString();
    const Value& label = entry["label"];
    row.title = label.isString() && !label.asString().empty() ? label.asString() : "Reminder";
    row.moment = effectiveAt(owner, entry);
    // Waiting is checked first, so an entry that awaits acceptance never reads as fired.
    if (awaitsAcceptance(entry)) {
      row.state = "waiting";
      row.text = "by claude · the reminder waits for you";
    } else if (stillLive(owner, entry, now)) {
      row.state = "fired";
      // stillLive holds only when fired is a string, so asString is valid here.
      row.text = "Fired " + clockOf(entry["fired"].asString());
    } else {
      row.state = "upcoming";
      if (row.moment) row.text = upcomingText(*row.moment, today);
    }
    rows.push_back(std::move(row));
  }
  // The sort is stable, so equal moments and entries without a moment keep storage order. Full
  // stamps compare correctly as strings, and entries without a moment sort last.
  std::stable_sort(rows.begin(), rows.end(), [](const ReminderRow& a, const ReminderRow& b) {
    if (!a.moment || !b.moment) return a.moment.has_value() && !b.moment.has_value();
    return *a.moment < *b.moment;
  });
  return rows;
}

std::optional<std::string> snoozeOnDay(std::string_view day, std::string_view now) {
  if (!isDay(day) || now.size() < 10 || !isDay(now.substr(0, 10))) return std::nullopt;
  std::string today(now.substr(0, 10));
  // With now at 2026-03-05T10:00 and day 2026-03-05, 09:00 has passed, so the result is
  // 2026-03-06T09:00:00. A past day is clamped to today.
  std::string moment = std::max(std::string(day), today) + "T09:00:00";
  if (moment > fullStamp(now)) return moment;
  auto tomorrow = addDays(today, 1);
  if (!tomorrow) return std::nullopt;
  return *tomorrow + "T09:00:00";
}

const std::vector<TodoSnoozeChoice>& todoSnoozeChoices() {
  // Because the list is a function-local static, its string_views refer to literals that live for
  // the whole program.
  static const std::vector<TodoSnoozeChoice> choices = {{"tomorrow", "Tomorrow 09:00"},
                                                        {"next-week", "Next week"}};
  return choices;
}

}  // namespace folian::time
