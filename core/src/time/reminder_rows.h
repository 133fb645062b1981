// The reminders a record's page lists and the moments its Snooze menu offers:
// one row per unhandled entry, in the order of their effective moments, with
// the entry's state at a given now and the text its row shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folian/records/state.h"

namespace folian::time {

struct ReminderRow {
  std::string key;
  std::string title;  // the label, else "Reminder"
  std::string state;  // waiting, fired or upcoming
  std::string text;   // "Fired 08:00", "Tomorrow 09:00", …; empty without a moment
  std::optional<std::string> moment;  // the effective moment
};

// The owner's unhandled entries by effective moment (entries without one
// last, in storage order); none when the owner is inactive.
std::vector<ReminderRow> reminderRows(const records::Record& owner, std::string_view now);

// The later of `day` and today (of `now`) at 09:00:00; tomorrow at 09:00:00
// when that moment is not after now. nullopt for a malformed day or now.
std::optional<std::string> snoozeOnDay(std::string_view day, std::string_view now);

struct TodoSnoozeChoice {
  std::string_view key;  // a choice of snoozeUntil
  std::string_view label;
};
// The snooze choices of a todo's or a record reminder's menu, in order.
const std::vector<TodoSnoozeChoice>& todoSnoozeChoices();

}  // namespace folian::time
