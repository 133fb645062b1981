#include "folian/time/when.h"

#include "folian/time/dates.h"

namespace folian::time {
namespace {

using json::Value;

std::optional<std::string> stringField(const Value& v, std::string_view key) {
  const Value* f = v.find(key);
  // A missing key and a value that is not a string both come back as nullopt, so a wrongly typed
  // field reads as absent.
  if (!f || !f->isString()) return std::nullopt;
  return f->asString();
}

// An empty string counts as absent, the same as a missing one.
bool present(const std::optional<std::string>& s) { return s && !s->empty(); }

std::string_view orEmpty(const std::optional<std::string>& s) {
  return s ? std::string_view(*s) : std::string_view();
}

ReminderSpec relative(double offset) { return ReminderSpec{std::nullopt, offset, std::nullopt}; }
ReminderSpec fixedAt(std::string at) { return ReminderSpec{std::move(at), 0, std::nullopt}; }

}  // namespace

std::optional<ReminderSpec> reminderFromJson(const Value& v) {
  if (!v.isObject()) return std::nullopt;
  // A string "at" takes precedence: any offset or from beside it is ignored.
  if (auto at = stringField(v, "at")) return fixedAt(*at);
  const Value* offset = v.find("offset");
  // Without a string "at" or a numeric offset there is no reminder at all.
  if (!offset || !offset->isNumber()) return std::nullopt;
  ReminderSpec reminder = relative(offset->asNumber());
  reminder.from = stringField(v, "from");
  return reminder;
}

Value reminderToJson(const ReminderSpec& reminder) {
  // A fixed reminder is written with "at" alone; offset and from are not written for it.
  if (reminder.at) return Value::object({{"at", *reminder.at}});
  json::Members m{{"offset", reminder.offset}};
  if (reminder.from) m.emplace_back("from", *reminder.from);
  return Value(std::move(m));
}

When whenFromJson(const Value& v) {
  When w;
  w.day = stringField(v, "day");
  w.time = stringField(v, "time");
  // A duration that is not a number is ignored and stays unset.
  if (const Value* d = v.find("duration"); d && d->isNumber()) w.duration = d->asNumber();
  if (const Value* r = v.find("reminder")) w.reminder = reminderFromJson(*r);
  w.repeat = stringField(v, "repeat");
  return w;
}

Value whenToJson(const When& w) {
  json::Members m;
  if (w.day) m.emplace_back("day", *w.day);
  if (w.time) m.emplace_back("time", *w.time);
  if (w.duration) m.emplace_back("duration", *w.duration);
  if (w.reminder) m.emplace_back("reminder", reminderToJson(*w.reminder));
  if (w.repeat) m.emplace_back("repeat", *w.repeat);
  return Value(std::move(m));
}

When normalizeWhen(const When& w) {
  When out;
  if (present(w.day)) out.day = w.day;
  // Duration is kept only together with a non-empty time, e.g. {time:"", duration:30} comes out
  // with neither; the reminder is passed on as it is.
  if (present(w.time)) {
    out.time = w.time;
    out.duration = w.duration;
  }
  out.reminder = w.reminder;
  if (present(w.repeat)) out.repeat = w.repeat;
  return out;
}

bool sameReminder(const std::optional<ReminderSpec>& a, const std::optional<ReminderSpec>& b) {
  // Two missing reminders are the same; a missing one and a present one are not.
  if (!a || !b) return !a && !b;
  if (a->fixed() != b->fixed()) return false;
  // Fixed moments compare on their first 16 characters, so "2026-03-05T08:00:00" and
  // "2026-03-05T08:00:59" count as the same; relative ones compare only their offsets, not from.
  if (a->fixed()) return a->at->substr(0, 16) == b->at->substr(0, 16);
  return a->offset == b->offset;
}

WhenChanges whenChanges(const When& before, const When& after) {
  WhenChanges c;
  // Missing and empty fields compare equal through orEmpty; duration counts only when the new
  // schedule has a time, and an unset one is taken as kDefaultDuration.
  c.schedule = orEmpty(before.day) != orEmpty(after.day) ||
               orEmpty(before.time) != orEmpty(after.time) ||
               (present(after.time) && before.duration.value_or(kDefaultDuration) !=
                                           after.duration.value_or(kDefaultDuration));
  c.reminder = !sameReminder(before.reminder, after.reminder);
  c.repeat = orEmpty(before.repeat) != orEmpty(after.repeat);
  return c;
}

Value planArgs(const Value& todo, const When& when) {
  json::Members m{{"id", todo["id"]}};
  if (when.day) m.emplace_back("day", *when.day);
  // "time" is always written, as null when it is missing or empty.
  m.emplace_back("time", present(when.time) ? Value(*when.time) : Value());
  const Value& own = todo["duration"];
  double current = own.isNumber() ? own.asNumber() : kDefaultDuration;
  if (present(when.time) && when.duration && *when.duration != current)
    m.emplace_back("duration", *when.duration);
  return Value(std::move(m));
}

const std::vector<ReminderChoice>& reminderChoices() {
  static const std::vector<ReminderChoice> table = {
      {"", "None", std::nullopt},    {"start", "At start", 0},
      {"15m", "15 min before", -15}, {"1h", "1 h before", -60},
      {"1d", "1 day before", -1440}, {"custom", "Custom…", std::nullopt},
  };
  return table;
}

const std::vector<ItemReminderChoice>& itemReminderChoices() {
  static const std::vector<ItemReminderChoice> table = {
      {"start", "At start", true},
      {"15m", "15 min before", true},
      {"1h", "1 h before", true},
      {"evening", "Evening before 18:00", true},
      {"tomorrow9", "Tomorrow 09:00", false},
      {"custom", "Custom…", false},
  };
  return table;
}

const std::vector<RepeatChoice>& repeatChoices() {
  static const std::vector<RepeatChoice> table = {
      {"", "Never"},
      {"daily", "Every day"},
      {"weekly", "Every week"},
      {"monthly", "Every month"},
      {"yearly", "Every year"},
  };
  return table;
}

std::string reminderChoiceKey(const std::optional<ReminderSpec>& reminder) {
  if (!reminder) return "";
  if (reminder->fixed()) return "custom";
  // Rows without an offset ("" and custom) are skipped; an offset not in the table, e.g. -30,
  // reads as custom.
  for (const ReminderChoice& c : reminderChoices())
    if (c.offset && *c.offset == reminder->offset) return std::string(c.key);
  return "custom";
}

std::optional<ReminderSpec> reminderFromChoice(std::string_view key) {
  // Keys with no offset, such as "" or custom, and unknown keys give no reminder.
  for (const ReminderChoice& c : reminderChoices())
    if (c.key == key && c.offset) return relative(*c.offset);
  return std::nullopt;
}

std::optional<ReminderSpec> itemReminderFromChoice(std::string_view key, const When& when,
                                                   std::string_view today) {
  if (key == "evening") {
    if (!present(when.day)) return std::nullopt;
    auto before = addDays(*when.day, -1);
    if (!before) return std::nullopt;
    return fixedAt(*before + "T18:00:00");
  }
  if (key == "tomorrow9") {
    auto tomorrow = addDays(today, 1);
    if (!tomorrow) return std::nullopt;
    return fixedAt(*tomorrow + "T09:00:00");
  }
  // Any other key falls back to the relative table, e.g. "1h" gives an offset of -60.
  return reminderFromChoice(key);
}

}  // namespace folian::time
