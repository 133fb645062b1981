// The When value that todos carry (day, time, duration, reminder, repeat), the
// reminder setting (ReminderSpec), and the choice tables the pickers offer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folian/json.h"

namespace folian::time {

// Minutes a timed entry lasts when it names no duration.
constexpr double kDefaultDuration = 30;

// Either a fixed moment (`at`, a Stamp) or minutes relative to the owner's
// start or deadline (`offset`, negative for before; `from` "time" or
// "deadline", absent meaning "time").
struct ReminderSpec {
  std::optional<std::string> at;
  double offset = 0;
  std::optional<std::string> from;

  bool fixed() const { return at.has_value(); }
};

struct When {
  std::optional<std::string> day;
  std::optional<std::string> time;
  std::optional<double> duration;
  std::optional<ReminderSpec> reminder;
  std::optional<std::string> repeat;
};

// {"at": …} or {"offset": …, "from"?: …}; nullopt for anything else.
std::optional<ReminderSpec> reminderFromJson(const json::Value& v);
json::Value reminderToJson(const ReminderSpec& reminder);
// Fields of the wrong type count as absent.
When whenFromJson(const json::Value& v);
// Absent fields are left out.
json::Value whenToJson(const When& when);

// Keeps day, time, reminder and repeat only when present and non-empty, and a
// duration only together with a time.
When normalizeWhen(const When& when);
// Both absent, two fixed moments equal to the minute, or two equal offsets.
bool sameReminder(const std::optional<ReminderSpec>& a, const std::optional<ReminderSpec>& b);

struct WhenChanges {
  bool schedule = false;
  bool reminder = false;
  bool repeat = false;
};
WhenChanges whenChanges(const When& before, const When& after);

// The arguments of `todo.plan` for a todo (its `id` and `duration`) and a When:
// id, day, time or null, and a duration only when the When has a time and a
// duration that differs from the todo's (30 when it has none).
json::Value planArgs(const json::Value& todo, const When& when);

// Choice tables; labels are shown as written, keys are what is stored.
struct ReminderChoice {
  std::string_view key;
  std::string_view label;
  std::optional<double> offset;  // none for "None" and "Custom…"
};
const std::vector<ReminderChoice>& reminderChoices();

struct ItemReminderChoice {
  std::string_view key;
  std::string_view label;
  bool relative;
};
const std::vector<ItemReminderChoice>& itemReminderChoices();

struct RepeatChoice {
  std::string_view key;
  std::string_view label;
};
const std::vector<RepeatChoice>& repeatChoices();

// The key of the reminder choice a reminder setting matches: "" for none, "custom" for a
// fixed moment or an offset no choice has.
std::string reminderChoiceKey(const std::optional<ReminderSpec>& reminder);
// None for "" and "custom" (and any unknown key); else the choice's offset.
std::optional<ReminderSpec> reminderFromChoice(std::string_view key);
// "evening": the day before the When's day at 18:00:00 (none without a day);
// "tomorrow9": the day after today at 09:00:00; others as reminderFromChoice.
std::optional<ReminderSpec> itemReminderFromChoice(std::string_view key, const When& when,
                                                   std::string_view today);

}  // namespace folian::time
