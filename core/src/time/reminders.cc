/*
 * Derives each reminder entry's moment and state from JSON records and keeps a memoized index of
 * pending and fired entries for each state. It also computes snooze moments and the wording of
 * notifications and banners. Moments are compared as strings in their 19-character form, which is
 * why fullStamp appears before most comparisons. dueReminders binary-searches the pending list of
 * the index instead of rescanning every record.
 */
#include "time/reminders.h"

#include <algorithm>
#include <cmath>

#include "folian/records/model.h"
#include "folian/time/dates.h"
#include "folian/unicode.h"

namespace folian::time {
namespace {

using json::Value;

// The caller must ensure s has at least from + n characters, since nothing here checks bounds.
bool digits(std::string_view s, std::size_t from, std::size_t n) {
  for (std::size_t i = from; i < from + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

int twoDigits(std::string_view s, std::size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); }

const std::string& text(const Value& v, std::string_view key) { return v[key].asString(); }

// The day at HH:MM plus whole minutes, carried across days.
std::optional<std::string> dayAt(std::string_view day, std::string_view time, double offset) {
  if (!isDay(day) || !std::isfinite(offset)) return std::nullopt;
  // floor(x + 0.5) rounds half up, so 29.5 becomes 30 and -0.5 becomes 0. The 1e12 bound keeps the
  // cast to int64 in range.
  double whole = std::floor(offset + 0.5);
  if (std::fabs(whole) > 1e12) return std::nullopt;
  return addMinutes(day, static_cast<std::int64_t>(minutesOf(time) + whole));
}

struct ReminderIndex {
  std::vector<DueReminder> pending;  // not yet fired for their moment, by moment
  std::vector<Firing> firings;
};

// The index is built once per state under this memo key, and later calls reuse it.
const ReminderIndex& indexOf(const records::VaultState& state) {
  return state.memo<ReminderIndex>("reminders.index", [&] {
    ReminderIndex index;
    state.forEachRecord([&](const Record& r) {
      const Value& list = r["reminders"];
      if (!list.isArray() || list.size() == 0 || !remindable(r)) return;
      const std::string& id = text(r, "id");
      bool active = ownerActive(r);
      for (const Value& entry : list.items()) {
        const std::string& key = text(entry, "key");
        const Value& fired = entry["fired"];
        // Quiet entries still count as firings but never become pending.
        bool quiet = !active || isHandled(entry) || awaitsAcceptance(entry);
        if (fired.isString()) index.firings.push_back({id, key, fullStamp(fired.asString()), quiet});
        if (quiet) continue;
        auto at = effectiveAt(r, entry);
        if (!at) continue;
        // An entry that fired at or after its moment stays out. For example, fired 08:00:00 and
        // snoozed to 09:00:00 makes it pending again.
        if (fired.isString() && fullStamp(fired.asString()) >= *at) continue;
        index.pending.push_back({id, key, *at});
      }
    });
    // dueReminders' upper_bound needs this order, and the stable sort keeps storage order among
    // equal moments.
    std::stable_sort(index.pending.begin(), index.pending.end(),
                     [](const DueReminder& a, const DueReminder& b) { return a.moment < b.moment; });
    return index;
  });
}

bool isSpace(char32_t c) { return unicode::isWhiteSpace(c); }

// Removes every hashtag (a "#" at the start or after white space, a letter,
// then word characters or hyphens), collapses white space and trims.
std::string withoutHashtags(std::string_view in) {
  std::u32string s = unicode::decodeUtf8(in);
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    bool boundary = i == 0 || isSpace(s[i - 1]);
    // "a #x-y b" loses "#x-y". "#1" and "a#b" stay, since the first lacks a letter after "#" and
    // the second lacks a boundary.
    if (boundary && s[i] == U'#' && i + 1 < s.size() && unicode::isLetter(s[i + 1])) {
      i += 2;
      while (i < s.size() && (unicode::isAsciiWordChar(s[i]) || s[i] == U'-')) ++i;
      continue;
    }
    out.push_back(s[i++]);
  }
  // Each run of white space becomes one space, and leading white space is dropped because nothing
  // has been collected yet.
  std::u32string collapsed;
  for (char32_t c : out) {
    if (isSpace(c)) {
      if (!collapsed.empty() && collapsed.back() != U' ') collapsed.push_back(U' ');
    } else {
      collapsed.push_back(c);
    }
  }
  while (!collapsed.empty() && collapsed.back() == U' ') collapsed.pop_back();
  return unicode::encodeUtf8(collapsed);
}

}  // namespace

bool isMoment(std::string_view s) {
  // The date part is checked by isDay, and the hour and minute by range, so "2026-03-05T24:00"
  // fails.
  if (s.size() != 16 && s.size() != 19) return false;
  if (s[10] != 'T' || s[13] != ':' || !digits(s, 11, 2) || !digits(s, 14, 2)) return false;
  if (!isDay(s.substr(0, 10)) || twoDigits(s, 11) > 23 || twoDigits(s, 14) > 59) return false;
  if (s.size() == 19 && (s[16] != ':' || !digits(s, 17, 2) || twoDigits(s, 17) > 59)) return false;
  return true;
}

std::string fullStamp(std::string_view stamp) {
  // Strings of any other length pass through unchanged.
  return stamp.size() == 16 ? std::string(stamp) + ":00" : std::string(stamp);
}

// Returns characters 11 to 15 of the stamp, or empty when it is shorter than 16.
std::string clockOf(std::string_view stamp) { return std::string(stamp.size() >= 16 ? stamp.substr(11, 5) : ""); }

bool ownerActive(const Record& owner) {
  return !owner["task"]["done"].isString() && owner["archived"].isNull();
}

bool remindable(const Record& record) {
  const std::string& type = text(record, "type");
  return type != "settings" && type != "folder" && type != "proposal" && type != "mark";
}

std::optional<std::string> reminderAt(const Record& owner, const Value& entry) {
  // An `at` that is present but malformed gives nullopt without falling back to the offset.
  const Value& at = entry["at"];
  if (at.isString()) {
    if (!isMoment(at.asString())) return std::nullopt;
    return fullStamp(at.asString());
  }
  const Value& offset = entry["offset"];
  if (!offset.isNumber()) return std::nullopt;
  if (text(entry, "from") == "deadline") {
    const Value& deadline = owner["task"]["deadline"];
    if (!deadline.isString()) return std::nullopt;
    return dayAt(deadline.asString(), "09:00", offset.asNumber());
  }
  // The start's own clock is used unless the time is all-day or has only a date. For example,
  // start 2026-03-05T14:30 with offset -15 gives 14:15.
  if (records::hasFacet(owner, "time")) {
    const std::string& start = text(owner["time"], "start");
    if (start.size() < 10) return std::nullopt;
    bool clock = !owner["time"]["allDay"].asBool() && start.size() >= 16;
    return dayAt(start.substr(0, 10), clock ? start.substr(11, 5) : "09:00", offset.asNumber());
  }
  const Value& day = owner["task"]["day"];
  if (day.isString()) return dayAt(day.asString(), "09:00", offset.asNumber());
  return std::nullopt;
}

std::optional<std::string> effectiveAt(const Record& owner, const Value& entry) {
  const Value& snoozed = entry["snoozed"];
  // A malformed snoozed value is ignored, and the planned moment is used instead.
  if (snoozed.isString() && isMoment(snoozed.asString())) return fullStamp(snoozed.asString());
  return reminderAt(owner, entry);
}

bool isHandled(const Value& entry) { return entry["handled"].isString(); }

bool awaitsAcceptance(const Value& entry) {
  const Value* accept = entry.find("accept");
  // Only an explicit false means waiting, so an entry whose accept is absent or true counts as
  // accepted.
  return accept && accept->isBool() && !accept->asBool();
}

bool stillLive(const Record& owner, const Value& entry, std::string_view now) {
  if (!ownerActive(owner) || isHandled(entry) || awaitsAcceptance(entry)) return false;
  const Value& fired = entry["fired"];
  // Only the day of `fired` is compared with now's day. A snooze still in the future hides the
  // entry until that moment.
  if (!fired.isString() || fired.asString().substr(0, 10) > now.substr(0, 10)) return false;
  const Value& snoozed = entry["snoozed"];
  return !(snoozed.isString() && fullStamp(snoozed.asString()) > fullStamp(now));
}

bool isLate(const Record& owner, const Value& entry, std::string_view moment) {
  auto at = effectiveAt(owner, entry);
  if (!at) return false;
  auto a = parseStamp(*at);
  auto m = parseStamp(moment);
  // With the moment at 09:00:00, 09:02:00 is not late but 09:02:01 is, since the times compare in
  // milliseconds.
  return a && m && *m - *a > 2 * kMsPerMinute;
}

DueList dueReminders(const records::VaultState& state, std::string_view now) {
  const std::vector<DueReminder>& pending = indexOf(state).pending;
  std::string until = fullStamp(now);
  // Entries whose moment is at or before now are due. For example, now 2026-03-05T09:00 becomes
  // 09:00:00, so a 09:00:00 entry counts as due.
  auto end = std::upper_bound(pending.begin(), pending.end(), until,
                              [](const std::string& t, const DueReminder& d) { return t < d.moment; });
  DueList out;
  out.due.assign(pending.begin(), end);
  if (end != pending.end()) out.next = end->moment;
  return out;
}

const std::vector<Firing>& firings(const records::VaultState& state) { return indexOf(state).firings; }

std::optional<std::string> snoozeUntil(std::string_view choice, std::string_view now) {
  if (now.size() < 10 || !isDay(now.substr(0, 10))) return std::nullopt;
  std::string today(now.substr(0, 10));
  // Tomorrow is computed first, so a failed addDays fails every choice.
  auto tomorrow = addDays(today, 1);
  if (!tomorrow) return std::nullopt;
  if (choice == "tomorrow") return *tomorrow + "T09:00:00";
  if (choice == "next-week") {
    auto monday = weekStart(today);
    // The choice is the week start of today plus seven days, at 09:00.
    auto next = monday ? addDays(*monday, 7) : std::nullopt;
    if (!next) return std::nullopt;
    return *next + "T09:00:00";
  }
  if (choice == "1h" || choice == "3h") {
    // These two choices need now to be a whole moment, not just a day.
    if (!isMoment(now)) return std::nullopt;
    return addMinutes(now, choice == "1h" ? 60 : 180);
  }
  if (choice == "evening") {
    std::string evening = today + "T18:00:00";
    // At exactly 18:00:00 the evening has begun, so the result moves to tomorrow.
    return fullStamp(now) < evening ? evening : *tomorrow + "T18:00:00";
  }
  return std::nullopt;
}

const std::vector<SnoozeChoice>& bannerSnoozeChoices() {
  static const std::vector<SnoozeChoice> choices = {
      {"tomorrow", "Tomorrow 09:00"}, {"next-week", "Next week"}, {"1h", "In 1 hour"}, {"evening", "This evening"}};
  return choices;
}

std::string reminderTitle(const Record& owner, const Value& entry) {
  if (!text(entry, "label").empty()) return text(entry, "label");
  if (!text(owner, "title").empty()) return text(owner, "title");
  return "Reminder";
}

std::string notificationTitle(const Record& owner, const Value& entry, bool lockScreenSafe,
                              std::string_view moment) {
  // The label and title are hidden, and the time comes from `moment` when the entry has no
  // effective moment.
  if (lockScreenSafe) {
    auto at = effectiveAt(owner, entry);
    return "Reminder · " + clockOf(at ? std::string_view(*at) : moment);
  }
  // A label made only of hashtags, such as "#work", strips to empty and gives "Reminder".
  std::string title = withoutHashtags(!text(entry, "label").empty() ? text(entry, "label") : text(owner, "title"));
  return title.empty() ? "Reminder" : title;
}

std::string bannerMeta(const Record& owner, const Value& entry, bool late) {
  auto at = effectiveAt(owner, entry);
  // Without an effective moment, the time comes from `fired`, and the time is omitted when that is
  // missing too.
  std::string moment = at ? *at : text(entry, "fired");
  std::string meta = "Reminder";
  if (!moment.empty()) meta += " · " + clockOf(moment);
  if (late) meta += " (late)";
  return meta;
}

bool lockScreenSafe(const records::VaultState& state) {
  const Record* settings = state.getRecord("settings:main");
  // A missing settings record or a flag that is not a bool both count as true.
  if (!settings) return true;
  const Value& flag = (*settings)["reminders"]["lockScreenSafe"];
  return flag.isBool() ? flag.asBool() : true;
}

const Value* findEntry(const Record& record, std::string_view key) {
  // The first entry with this key wins, so later duplicates are never returned.
  for (const Value& entry : record["reminders"].items())
    if (entry["key"].isString() && entry["key"].asString() == key) return &entry;
  return nullptr;
}

}  // namespace folian::time
