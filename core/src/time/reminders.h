// Reminders on records: the moment of each entry, the due list and the fired
// entries of a state, lateness, snooze moments and the wording of
// notifications and banners.
//
// An entry is a JSON object in a record's `reminders` list: `key`, either `at`
// (a Stamp) or `offset` (minutes) with an optional `from` (`time` or
// `deadline`), and optionally `label`, `fired`, `snoozed`, `handled`, `accept`
// (false while it awaits the owner's acceptance) and `by`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folian/json.h"
#include "folian/records/state.h"

namespace folian::time {

using records::Record;

// "YYYY-MM-DDTHH:MM" with optional ":SS" naming a real moment.
bool isMoment(std::string_view text);
// A Stamp in its 19-character form (a 16-character one gains ":00").
std::string fullStamp(std::string_view stamp);
// HH:MM of a Stamp.
std::string clockOf(std::string_view stamp);

// The owner's reminders neither fire nor show once its todo is done or it is
// archived.
bool ownerActive(const Record& owner);
// Records of these types never carry reminders.
bool remindable(const Record& record);

// The moment of an entry from its owner, or nullopt: a fixed `at`, else the
// offset from the deadline at 09:00, from the start of the owner's time, or
// from its task day at 09:00.
std::optional<std::string> reminderAt(const Record& owner, const json::Value& entry);
// `snoozed` when set, else reminderAt.
std::optional<std::string> effectiveAt(const Record& owner, const json::Value& entry);

bool isHandled(const json::Value& entry);
bool awaitsAcceptance(const json::Value& entry);

// Fired and still to be dealt with at `now`.
bool stillLive(const Record& owner, const json::Value& entry, std::string_view now);
// Whether `moment` is more than two minutes after the entry's effective moment.
bool isLate(const Record& owner, const json::Value& entry, std::string_view moment);

struct DueReminder {
  std::string id;
  std::string key;
  std::string moment;  // the effective moment
};
struct DueList {
  std::vector<DueReminder> due;      // in firing order
  std::optional<std::string> next;  // the next moment one falls due
};
// The entries due at `now` and the next moment after it. Reads an index of
// the pending entries sorted by moment, built once per state over the records
// that carry reminders, so each call costs a search and the due entries.
DueList dueReminders(const records::VaultState& state, std::string_view now);

// Every entry that has fired, in storage order; `quiet` when its owner is
// inactive, it is handled or it awaits acceptance. Once per state.
struct Firing {
  std::string id;
  std::string key;
  std::string fired;
  bool quiet = false;
};
const std::vector<Firing>& firings(const records::VaultState& state);

// The moment of a snooze choice (`tomorrow`, `next-week`, `1h`, `3h`,
// `evening`), or nullopt for another choice.
std::optional<std::string> snoozeUntil(std::string_view choice, std::string_view now);
struct SnoozeChoice {
  std::string_view key;
  std::string_view label;
};
// The choices a banner offers, in order.
const std::vector<SnoozeChoice>& bannerSnoozeChoices();

// The entry's label, else the owner's title, else "Reminder".
std::string reminderTitle(const Record& owner, const json::Value& entry);
// A system notification's title: the time only when `lockScreenSafe`, else the
// title without hashtags.
std::string notificationTitle(const Record& owner, const json::Value& entry, bool lockScreenSafe,
                              std::string_view moment);
// "Reminder · 08:00", with " (late)" when late; the time of the effective
// moment, or of `fired` when there is none.
std::string bannerMeta(const Record& owner, const json::Value& entry, bool late);

// The settings record's `reminders.lockScreenSafe`; true when missing.
bool lockScreenSafe(const records::VaultState& state);

// The entry with this key, or nullptr.
const json::Value* findEntry(const Record& record, std::string_view key);

}  // namespace folian::time
