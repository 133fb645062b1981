// What the reminder scheduler and the banners read from the loaded vault: the
// due list, the fired entries, what to announce for one entry, and the snooze
// moments of the banner's choices.
#include "api/commands.h"
#include "api/session_state.h"
#include "folian/records/ids.h"
#include "folian/records/indexes.h"
#include "folian/records/model.h"
#include "folian/time/dates.h"
#include "time/reminder_rows.h"
#include "time/reminders.h"

namespace folian::api {
namespace {

using json::Value;

Result<std::string> momentField(const Args& args, std::string_view name) {
  auto s = args.string(name);
  if (!s) return s.error();
  if (!time::isMoment(*s)) return fieldError(name, "a moment (YYYY-MM-DDTHH:MM:SS)");
  return time::fullStamp(*s);
}

// {"cmd":"reminders.due","now":S} → {"due":[{"id","key","moment"}…],"next":S|null}
Result<Answer> dueCmd(const Value& req, SessionState& session) {
  auto now = momentField(Args(req), "now");
  if (!now) return now.error();
  if (!session.loaded()) return notLoaded();
  time::DueList list = time::dueReminders(*session.state, *now);
  json::Array due;
  due.reserve(list.due.size());
  for (const time::DueReminder& d : list.due)
    due.push_back(Value::object({{"id", d.id}, {"key", d.key}, {"moment", d.moment}}));
  return Answer(Fields{{"due", Value(std::move(due))}, {"next", list.next ? Value(*list.next) : Value()}});
}

// {"cmd":"reminders.firings"} → every fired entry: {"id","key","fired","quiet"}.
Result<Answer> firingsCmd(const Value&, SessionState& session) {
  if (!session.loaded()) return notLoaded();
  json::Array out;
  for (const time::Firing& f : time::firings(*session.state))
    out.push_back(Value::object({{"id", f.id}, {"key", f.key}, {"fired", f.fired}, {"quiet", f.quiet}}));
  return Answer(valueOf(Value(std::move(out))));
}

// {"cmd":"reminders.announcement","id":I,"key":K,"now":S} → null when the
// record or its entry is gone; else what a notification and a banner show
// for it, whether it is still live, and the signature a shown banner watches.
Result<Answer> announcementCmd(const Value& req, SessionState& session) {
  Args args(req);
  auto id = args.string("id");
  if (!id) return id.error();
  auto key = args.string("key");
  if (!key) return key.error();
  auto now = momentField(args, "now");
  if (!now) return now.error();
  if (!session.loaded()) return notLoaded();
  const records::VaultState& state = *session.state;
  const records::Record* owner = state.getRecord(*id);
  const Value* entry = owner && time::remindable(*owner) ? time::findEntry(*owner, *key) : nullptr;
  if (!entry) return Answer(valueOf(Value()));
  const Value& fired = (*entry)["fired"];
  std::string moment = fired.isString() ? time::fullStamp(fired.asString()) : *now;
  bool late = time::isLate(*owner, *entry, moment);
  bool task = records::hasFacet(*owner, "task");
  std::string route = task ? "#/todos/" + records::idSuffix(*id) : records::routeOf(owner, state);
  Value signature = Value::array({(*owner)["task"], (*owner)["time"]["start"], *entry});
  return Answer(valueOf(Value::object({
      {"id", *id},
      {"key", *key},
      {"title", time::reminderTitle(*owner, *entry)},
      {"meta", time::bannerMeta(*owner, *entry, late)},
      {"notification", time::notificationTitle(*owner, *entry, time::lockScreenSafe(state), moment)},
      {"late", late},
      {"live", time::stillLive(*owner, *entry, *now)},
      {"fired", fired.isString() ? Value(time::fullStamp(fired.asString())) : Value()},
      {"task", task},
      {"route", route},
      {"signature", json::write(signature)},
  })));
}

// {"cmd":"reminders.snoozeUntil","choice":C,"now":S} → the moment of the choice.
Result<Answer> snoozeUntilCmd(const Value& req, SessionState&) {
  Args args(req);
  auto choice = args.string("choice");
  if (!choice) return choice.error();
  auto now = momentField(args, "now");
  if (!now) return now.error();
  auto until = time::snoozeUntil(*choice, *now);
  if (!until) return OpError::invalid("Unknown snooze choice “" + *choice + "”.", std::string("choice"));
  return Answer(valueOf(Value(*until)));
}

// {"cmd":"reminders.snoozeChoices","for":"todo"?} → the banner's choices, or
// with "for":"todo" those of a todo's and a record reminder's Snooze menu:
// [{"key","label"}…].
Result<Answer> snoozeChoicesCmd(const Value& req, SessionState&) {
  json::Array out;
  const Value* set = req.find("for");
  if (set && !(set->isString() && set->asString() == "todo")) return fieldError("for", "“todo” or absent");
  if (set) {
    for (const time::TodoSnoozeChoice& c : time::todoSnoozeChoices())
      out.push_back(Value::object({{"key", Value(c.key)}, {"label", Value(c.label)}}));
  } else {
    for (const time::SnoozeChoice& c : time::bannerSnoozeChoices())
      out.push_back(Value::object({{"key", Value(c.key)}, {"label", Value(c.label)}}));
  }
  return Answer(valueOf(Value(std::move(out))));
}

// {"cmd":"reminders.snoozeOnDay","day":D,"now":S} → the moment a day picked
// in "Snooze until" puts a reminder off to.
Result<Answer> snoozeOnDayCmd(const Value& req, SessionState&) {
  Args args(req);
  auto day = args.string("day");
  if (!day) return day.error();
  if (!time::isDay(*day)) return fieldError("day", "a day (YYYY-MM-DD)");
  auto now = momentField(args, "now");
  if (!now) return now.error();
  return Answer(valueOf(Value(*time::snoozeOnDay(*day, *now))));
}

// {"cmd":"reminders.rows","id":I,"now":S} → the record's unhandled reminders
// as its page lists them: [{"key","title","state","text","moment"}…];
// not-found when no remindable record has the id.
Result<Answer> rowsCmd(const Value& req, SessionState& session) {
  Args args(req);
  auto id = args.string("id");
  if (!id) return id.error();
  auto now = momentField(args, "now");
  if (!now) return now.error();
  if (!session.loaded()) return notLoaded();
  const records::Record* owner = session.state->getRecord(*id);
  if (!owner || !time::remindable(*owner))
    return OpError{ErrorCode::notFound, "Record not found", std::string("id"), std::nullopt};
  json::Array out;
  for (const time::ReminderRow& row : time::reminderRows(*owner, *now))
    out.push_back(Value::object({{"key", row.key},
                                 {"title", row.title},
                                 {"state", row.state},
                                 {"text", row.text},
                                 {"moment", row.moment ? Value(*row.moment) : Value()}}));
  return Answer(valueOf(Value(std::move(out))));
}

}  // namespace

void addRemindersCommands(CommandTable& t) {
  t.push_back({"reminders.due", dueCmd});
  t.push_back({"reminders.firings", firingsCmd});
  t.push_back({"reminders.announcement", announcementCmd});
  t.push_back({"reminders.snoozeUntil", snoozeUntilCmd});
  t.push_back({"reminders.snoozeChoices", snoozeChoicesCmd});
  t.push_back({"reminders.snoozeOnDay", snoozeOnDayCmd});
  t.push_back({"reminders.rows", rowsCmd});
}

}  // namespace folian::api
