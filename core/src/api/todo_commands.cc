// Commands that read todos.
#include "api/commands.h"
#include "api/session_state.h"
#include "folian/time/dateparse.h"
#include "folian/time/dates.h"
#include "folian/time/todos.h"
#include "time/reminders.h"
#include "time/replan.h"

namespace folian::api {
namespace {

using json::Value;

// {"cmd":"todo.view","id":I,"today":D} → {"value": the todo view}; not-found
// when the id names no item with a task.
Result<Fields> todoViewCmd(const Value& req, SessionState& session) {
  Args args(req);
  auto id = args.string("id");
  if (!id) return id.error();
  auto today = args.string("today");
  if (!today) return today.error();
  // All arguments are checked before the session, so a malformed request reports its field error
  // even when no vault is loaded.
  if (!time::isDay(*today)) return fieldError("today", "a day (YYYY-MM-DD)");
  if (!session.loaded()) return notLoaded();
  auto view = time::todoById(*session.state, *id);
  if (!view) return OpError{ErrorCode::notFound, "Todo not found", std::string("id"), std::nullopt};
  return valueOf(time::todoViewToJson(*view, session.state.get()));
}

// {"cmd":"todo.replan","id":I,"day":D|null,"time":T|null,"now":S} → what
// planning the todo for that day and time (no day: unplanning) would do to
// its reminder: {"value":{"result","at","suffix","line"}}, nothing changed.
Result<Fields> todoReplanCmd(const Value& req, SessionState& session) {
  Args args(req);
  auto id = args.string("id");
  if (!id) return id.error();
  auto now = args.string("now");
  if (!now) return now.error();
  // `now` must be a full moment and reaches reminderReplan in its fullStamp form.
  if (!time::isMoment(*now)) return fieldError("now", "a moment (YYYY-MM-DDTHH:MM:SS)");
  std::optional<std::string> day, at;
  // An absent "day" reads as null, which asks what unplanning would do.
  const Value& d = req["day"];
  if (!d.isNull()) {
    if (!d.isString() || !time::isDay(d.asString())) return fieldError("day", "a day (YYYY-MM-DD) or null");
    day = d.asString();
  }
  const Value& t = req["time"];
  if (!t.isNull()) {
    // The time must pass parseTime and also be exactly five characters, so only HH:MM is taken.
    // For example, "9:30" is rejected by its length.
    if (!t.isString() || !time::parseTime(t.asString()) || t.asString().size() != 5)
      return fieldError("time", "a time (HH:MM) or null");
    at = t.asString();
  }
  if (!session.loaded()) return notLoaded();
  auto view = time::todoById(*session.state, *id);
  if (!view) return OpError{ErrorCode::notFound, "Todo not found", std::string("id"), std::nullopt};
  // Only computes the outcome; neither the session state nor the journal is touched.
  time::Replan r = time::reminderReplan(*view, day, at, time::fullStamp(*now));
  return valueOf(Value::object({{"result", r.result},
                                {"at", r.at ? Value(*r.at) : Value()},
                                {"suffix", r.suffix},
                                {"line", r.line.empty() ? Value() : Value(r.line)}}));
}

}  // namespace

void addTodoCommands(CommandTable& t) {
  t.push_back({"todo.view", todoViewCmd});
  t.push_back({"todo.replan", todoReplanCmd});
}

}  // namespace folian::api
