// Commands over days, times and the quick-entry readers: the three typed-date
// readers, every other pure date function by name (`date.call`, and
// `date.batch` for many calls in one crossing), and the quick-entry and hours
// lines.
#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

#include "api/commands.h"
#include "api/session_state.h"
#include "folian/time/dateparse.h"
#include "folian/time/dates.h"
#include "folian/time/month_grid.h"
#include "folian/time/presets.h"
#include "folian/time/quick.h"
#include "folian/time/todos.h"
#include "folian/time/when.h"
#include "time/reminders.h"

namespace folian::api {
namespace {

using json::Value;

// Wraps a present string as a JSON string and turns an absent one into null. A date function that
// cannot answer therefore yields null rather than an error.
Value orNull(const std::optional<std::string>& s) { return s ? Value(*s) : Value(); }

// A missing or non-string field gives the error from Args::string. A string that time::isDay
// rejects gives a field error naming the YYYY-MM-DD form. The typed readers below use it for
// "today" and "near".
Result<std::string> dayField(const Args& args, std::string_view name) {
  auto day = args.string(name);
  if (!day) return day.error();
  if (!time::isDay(*day)) return fieldError(name, "a day (YYYY-MM-DD)");
  return day;
}

// The arguments of one named date function, read by position.
class FnArgs {
 public:
  // Keeps the function name and a reference to the argument array, not copies. callDateFn builds
  // each FnArgs inside the call expression from the table's static name and the request's array
  // (or a static empty one), so both outlive it.
  FnArgs(std::string_view fn, const json::Array& args) : fn_(fn), args_(args) {}

  // A position past the end reads as one shared static null, so a missing trailing argument
  // behaves like an explicit null. optString and object accept it, while string and number report
  // it as the wrong type.
  const Value& at(std::size_t i) const {
    static const Value kNull;
    return i < args_.size() ? args_[i] : kNull;
  }
  Result<std::string> string(std::size_t i) const {
    if (!at(i).isString()) return error(i, "a string");
    return at(i).asString();
  }
  // Absent or null gives nullopt.
  Result<std::optional<std::string>> optString(std::size_t i) const {
    if (at(i).isNull()) return std::optional<std::string>();
    if (!at(i).isString()) return error(i, "a string or null");
    return std::optional<std::string>(at(i).asString());
  }
  Result<double> number(std::size_t i) const {
    if (!at(i).isNumber()) return error(i, "a number");
    return at(i).asNumber();
  }
  // A number cut to a whole one; beyond ±1e15 it saturates (every date result
  // is out of range long before).
  Result<std::int64_t> integer(std::size_t i) const {
    auto n = number(i);
    if (!n) return n.error();
    // trunc cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    double d = std::trunc(*n);
    // The clamp to ±1e15 runs before the cast, keeping the double-to-int64 conversion in range.
    // For example, 3e20 becomes 1e15.
    return static_cast<std::int64_t>(d > 1e15 ? 1e15 : d < -1e15 ? -1e15 : d);
  }
  // An object, or null.
  Result<Value> object(std::size_t i) const {
    if (!at(i).isNull() && !at(i).isObject()) return error(i, "an object or null");
    return at(i);
  }

 private:
  // The position in the message is one-based, so index 0 is reported as "Argument 1". The faulty
  // field is always "args", whichever request field held the call.
  OpError error(std::size_t i, std::string_view what) const {
    return OpError::invalid("Argument " + std::to_string(i + 1) + " of “" + std::string(fn_) +
                                "” must be " + std::string(what) + ".",
                            std::string("args"));
  }

  std::string_view fn_;
  // A reference into the caller's array. A FnArgs must not be kept past the call it was built for.
  const json::Array& args_;
};

using DateFn = std::function<Result<Value>(const FnArgs&)>;

// A function of one string giving an optional string.
DateFn textFn(std::optional<std::string> (*fn)(std::string_view)) {
  // The returned function fails only when argument 0 is not a string. A nullopt from the wrapped
  // function becomes null through orNull.
  return [fn](const FnArgs& a) -> Result<Value> {
    auto s = a.string(0);
    if (!s) return s.error();
    return orNull(fn(*s));
  };
}

// Adapts functions of a string and a count, such as addDays, addMinutes and addMonths. Argument 1
// goes through integer(), so 1.7 shifts by 1 and -1.7 by -1.
DateFn shiftFn(std::optional<std::string> (*fn)(std::string_view, std::int64_t)) {
  return [fn](const FnArgs& a) -> Result<Value> {
    auto s = a.string(0);
    if (!s) return s.error();
    auto n = a.integer(1);
    if (!n) return n.error();
    return orNull(fn(*s, *n));
  };
}

// A function of a day and an optional reference day.
DateFn refFn(std::optional<std::string> (*fn)(std::string_view, std::optional<std::string_view>)) {
  return [fn](const FnArgs& a) -> Result<Value> {
    auto s = a.string(0);
    if (!s) return s.error();
    auto ref = a.optString(1);
    if (!ref) return ref.error();
    // A null or missing reference passes nullopt. Otherwise a view into the string held by `ref`
    // is passed, and that string lives until fn returns.
    return orNull(*ref ? fn(*s, std::string_view(**ref)) : fn(*s, std::nullopt));
  };
}

// Null when there is no reminder, otherwise reminderToJson's object.
Value reminderOrNull(const std::optional<time::ReminderSpec>& reminder) {
  return reminder ? time::reminderToJson(*reminder) : Value();
}

// Every function reachable through date.call and date.batch, built once on first use as a
// function-local static. callDateFn searches it linearly by name and takes the first match, so
// names must stay distinct. A new date function needs only an entry here.
const std::vector<std::pair<std::string_view, DateFn>>& dateFunctions() {
  using namespace time;
  static const std::vector<std::pair<std::string_view, DateFn>> table = {
      {"makeDay",
       [](const FnArgs& a) -> Result<Value> {
         // All three are read before any is checked, so with several bad arguments the one
         // reported is the first in argument order.
         auto y = a.integer(0), m = a.integer(1), d = a.integer(2);
         if (!y) return y.error();
         if (!m) return m.error();
         if (!d) return d.error();
         return Value(makeDay(*y, *m, *d));
       }},
      {"parseStamp",
       [](const FnArgs& a) -> Result<Value> {
         auto s = a.string(0);
         if (!s) return s.error();
         auto ms = parseStamp(*s);
         // The parsed stamp goes out as a JSON number (a double), or null when parseStamp fails.
         return ms ? Value(static_cast<double>(*ms)) : Value();
       }},
      {"formatStamp",
       [](const FnArgs& a) -> Result<Value> {
         auto ms = a.integer(0);
         if (!ms) return ms.error();
         return orNull(formatStamp(*ms));
       }},
      {"isDay",
       [](const FnArgs& a) -> Result<Value> {
         // Never fails: a missing or non-string argument simply answers false.
         return Value(a.at(0).isString() && isDay(a.at(0).asString()));
       }},
      {"addDays", shiftFn(addDays)},
      {"addMinutes", shiftFn(addMinutes)},
      {"daysBetween",
       [](const FnArgs& a) -> Result<Value> {
         auto x = a.string(0), y = a.string(1);
         if (!x) return x.error();
         if (!y) return y.error();
         auto n = daysBetween(*x, *y);
         return n ? Value(*n) : Value();
       }},
      {"weekdayOf",
       [](const FnArgs& a) -> Result<Value> {
         auto s = a.string(0);
         if (!s) return s.error();
         auto wd = weekdayOf(*s);
         return wd ? Value(*wd) : Value();
       }},
      {"weekStart", textFn(weekStart)},
      {"monthStart", textFn(monthStart)},
      {"addMonths", shiftFn(addMonths)},
      {"monthGrid", [](const FnArgs& a) -> Result<Value> {
         auto m = a.string(0);
         if (!m) return m.error();
         auto days = monthGrid(*m);
         // The days of the grid become a JSON array, or null when monthGrid gives none.
         return days ? Value(json::Array(days->begin(), days->end())) : Value();
       }},
      {"minutesOf",
       [](const FnArgs& a) -> Result<Value> {
         auto s = a.string(0);
         if (!s) return s.error();
         return Value(minutesOf(*s));
       }},
      {"timeOf",
       [](const FnArgs& a) -> Result<Value> {
         auto n = a.number(0);
         if (!n) return n.error();
         return Value(timeOf(*n));
       }},
      {"shortDate", refFn(shortDate)},
      {"weekdayDate", refFn(weekdayDate)},
      {"rangeLabel",
       [](const FnArgs& a) -> Result<Value> {
         auto s = a.string(0), e = a.string(1);
         if (!s) return s.error();
         if (!e) return e.error();
         auto ref = a.optString(2);
         if (!ref) return ref.error();
         // Same shape as refFn, but the optional reference day is argument 2 and comes after the
         // start and end.
         return orNull(*ref ? rangeLabel(*s, *e, std::string_view(**ref))
                            : rangeLabel(*s, *e, std::nullopt));
       }},
      {"relativePast",
       [](const FnArgs& a) -> Result<Value> {
         auto s = a.string(0), today = a.string(1);
         if (!s) return s.error();
         if (!today) return today.error();
         return orNull(relativePast(*s, *today));
       }},
      {"dayTimeLabel",
       [](const FnArgs& a) -> Result<Value> {
         auto day = a.optString(0), t = a.optString(1);
         if (!day) return day.error();
         if (!t) return t.error();
         auto today = a.string(2);
         if (!today) return today.error();
         // Owned optional strings are turned into optional views for dayTimeLabel. The views point
         // into `day` and `t`, which outlive the call.
         std::optional<std::string_view> d, tv;
         if (*day) d = **day;
         if (*t) tv = **t;
         return orNull(dayTimeLabel(d, tv, *today));
       }},
      {"monthLabel", refFn(monthLabel)},
      {"dayMonthLabel", textFn(dayMonthLabel)},
      {"longDate", textFn(longDate)},
      {"durationLabel",
       [](const FnArgs& a) -> Result<Value> {
         auto n = a.number(0);
         if (!n) return n.error();
         return Value(durationLabel(*n));
       }},
      {"parseDay",
       [](const FnArgs& a) -> Result<Value> {
         auto s = a.string(0), today = a.string(1);
         if (!s) return s.error();
         if (!today) return today.error();
         auto options = a.object(2);
         if (!options) return options.error();
         ParseDayOptions o;
         // A "near" that is not a string is ignored here rather than rejected, and it is not
         // checked with isDay, unlike the date.parseDay command.
         if ((*options)["near"].isString()) o.near = (*options)["near"].asString();
         return orNull(parseDay(*s, *today, o));
       }},
      {"parseMonth",
       [](const FnArgs& a) -> Result<Value> {
         auto s = a.string(0), today = a.string(1);
         if (!s) return s.error();
         if (!today) return today.error();
         return orNull(parseMonth(*s, *today));
       }},
      {"parseTime", textFn(parseTime)},
      {"weekdayIndex",
       [](const FnArgs& a) -> Result<Value> {
         auto s = a.string(0);
         if (!s) return s.error();
         auto i = weekdayIndex(*s);
         return i ? Value(*i) : Value();
       }},
      {"normalizeWhen",
       [](const FnArgs& a) -> Result<Value> {
         auto w = a.object(0);
         if (!w) return w.error();
         // Round-trips the object through When, so the answer is the normalized form in
         // whenToJson's shape.
         return whenToJson(normalizeWhen(whenFromJson(*w)));
       }},
      {"sameReminder",
       [](const FnArgs& a) -> Result<Value> {
         auto x = a.object(0), y = a.object(1);
         if (!x) return x.error();
         if (!y) return y.error();
         return Value(sameReminder(reminderFromJson(*x), reminderFromJson(*y)));
       }},
      {"whenChanges",
       [](const FnArgs& a) -> Result<Value> {
         auto x = a.object(0), y = a.object(1);
         if (!x) return x.error();
         if (!y) return y.error();
         WhenChanges c = whenChanges(whenFromJson(*x), whenFromJson(*y));
         return Value::object(
             {{"schedule", c.schedule}, {"reminder", c.reminder}, {"repeat", c.repeat}});
       }},
      {"planArgs",
       [](const FnArgs& a) -> Result<Value> {
         auto todo = a.object(0), w = a.object(1);
         if (!todo) return todo.error();
         if (!w) return w.error();
         return planArgs(*todo, whenFromJson(*w));
       }},
      {"reminderChoiceKey",
       [](const FnArgs& a) -> Result<Value> {
         auto reminder = a.object(0);
         if (!reminder) return reminder.error();
         return Value(reminderChoiceKey(reminderFromJson(*reminder)));
       }},
      {"reminderFromChoice",
       [](const FnArgs& a) -> Result<Value> {
         auto key = a.string(0);
         if (!key) return key.error();
         return reminderOrNull(reminderFromChoice(*key));
       }},
      {"itemReminderFromChoice",
       [](const FnArgs& a) -> Result<Value> {
         auto key = a.string(0);
         if (!key) return key.error();
         auto w = a.object(1);
         if (!w) return w.error();
         auto today = a.string(2);
         if (!today) return today.error();
         return reminderOrNull(itemReminderFromChoice(*key, whenFromJson(*w), *today));
       }},
      {"whenReminderAt",
       [](const FnArgs& a) -> Result<Value> {
         auto w = a.object(0);
         if (!w) return w.error();
         When when = whenFromJson(*w);
         // With no reminder there is nothing to place, so the answer is null.
         if (!when.reminder) return Value();
         // An absolute `at` takes precedence. It is returned in fullStamp form only when
         // parseStamp accepts it, and is null otherwise.
         if (when.reminder->at)
           return parseStamp(*when.reminder->at) ? Value(fullStamp(*when.reminder->at)) : Value();
         if (!when.day) return Value();
         // An offset reminder is counted from the day at its time. When the item has a day but no
         // time, 09:00 is used.
         return orNull(dayTimePlus(*when.day, when.time ? *when.time : "09:00", when.reminder->offset));
       }},
      {"reminderPresets",
       [](const FnArgs& a) -> Result<Value> {
         auto now = a.string(0);
         if (!now) return now.error();
         json::Array out;
         for (const ReminderPreset& p : reminderPresets(*now))
           out.push_back(
               Value::object({{"key", p.key}, {"label", p.label}, {"at", p.at}, {"date", p.date}}));
         return Value(std::move(out));
       }},
      {"reminderChoices",
       [](const FnArgs&) -> Result<Value> {
         json::Array out;
         for (const ReminderChoice& c : reminderChoices()) {
           json::Members m{{"key", c.key}, {"label", c.label}};
           // The "reminder" entry is {"offset": n} for choices with an offset, and null for the
           // others.
           m.emplace_back("reminder", c.offset ? Value::object({{"offset", *c.offset}}) : Value());
           out.push_back(Value(std::move(m)));
         }
         return Value(std::move(out));
       }},
      {"itemReminderChoices",
       [](const FnArgs&) -> Result<Value> {
         json::Array out;
         for (const ItemReminderChoice& c : itemReminderChoices())
           out.push_back(
               Value::object({{"key", c.key}, {"label", c.label}, {"relative", c.relative}}));
         return Value(std::move(out));
       }},
      {"repeatChoices",
       [](const FnArgs&) -> Result<Value> {
         json::Array out;
         for (const RepeatChoice& c : repeatChoices())
           out.push_back(Value::object({{"key", c.key}, {"label", c.label}}));
         return Value(std::move(out));
       }},
  };
  return table;
}

// One {fn, args} call; `field` names the request field at fault.
Result<Value> callDateFn(const Value& call, std::string_view field) {
  // The call must be an object-like value with a string "fn". Anything else is reported against
  // the request field that carried it.
  const Value* fn = call.find("fn");
  if (!fn || !fn->isString()) return fieldError(field, "a call with a string “fn”");
  const Value* args = call.find("args");
  // An absent "args" means no arguments. The empty array is static, so FnArgs' reference to it
  // stays valid.
  static const json::Array kNoArgs;
  // "args" may be absent but, when present, must be an array. A null "args" is rejected here.
  if (args && !args->isArray()) return fieldError(field, "a call whose “args” is an array");
  for (const auto& [name, f] : dateFunctions())
    if (name == fn->asString()) return f(FnArgs(name, args ? args->items() : kNoArgs));
  // An unknown name is an invalid-request error against `field`, not a null result.
  return OpError::invalid("Unknown date function “" + fn->asString() + "”.", std::string(field));
}

Result<Fields> dateCallCmd(const Value& req, SessionState&) {
  // "fn" is read through Args first, so a missing or non-string name gets Args' standard error for
  // that field. callDateFn then treats the whole request as the call, so "args" is a top-level
  // field of date.call.
  auto fn = Args(req).string("fn");
  if (!fn) return fn.error();
  auto value = callDateFn(req, "fn");
  if (!value) return value.error();
  return valueOf(*value);
}

// Each element of "calls" is one {fn, args} call. Results keep the order of the calls, and an
// empty array answers an empty array.
Result<Fields> dateBatchCmd(const Value& req, SessionState&) {
  const Value* calls = req.find("calls");
  if (!calls || !calls->isArray()) return fieldError("calls", "an array of calls");
  json::Array values;
  values.reserve(calls->size());
  for (const Value& call : calls->items()) {
    auto value = callDateFn(call, "calls");
    // The first failing call aborts the whole batch: earlier results are dropped and only that
    // call's error is returned.
    if (!value) return value.error();
    values.push_back(std::move(value).value());
  }
  return valueOf(Value(std::move(values)));
}

Result<Fields> parseDayCmd(const Value& req, SessionState&) {
  Args args(req);
  auto text = args.string("text");
  if (!text) return text.error();
  auto today = dayField(args, "today");
  if (!today) return today.error();
  time::ParseDayOptions options;
  // "near" is optional but, when given, must be a valid day. It is checked with dayField just like
  // "today".
  if (args.optional("near")) {
    auto near = dayField(args, "near");
    if (!near) return near.error();
    options.near = *near;
  }
  return valueOf(orNull(time::parseDay(*text, *today, options)));
}

Result<Fields> parseMonthCmd(const Value& req, SessionState&) {
  Args args(req);
  auto text = args.string("text");
  if (!text) return text.error();
  auto today = dayField(args, "today");
  if (!today) return today.error();
  return valueOf(orNull(time::parseMonth(*text, *today)));
}

Result<Fields> parseTimeCmd(const Value& req, SessionState&) {
  auto text = Args(req).string("text");
  if (!text) return text.error();
  return valueOf(orNull(time::parseTime(*text)));
}

// The loaded vault's people, places and projects for quick entry; nullptr
// without a vault.
const time::QuickLookup* sessionQuickLookup(const SessionState& session) {
  // Without a vault the lookup is null, and parseQuick receives it as is.
  if (!session.loaded()) return nullptr;
  return &time::stateQuickLookup(*session.state);
}

Result<Fields> quickParseCmd(const Value& req, SessionState& session) {
  Args args(req);
  auto text = args.string("text");
  if (!text) return text.error();
  auto today = dayField(args, "today");
  if (!today) return today.error();
  // The request's own `records` (an array of record objects, for tests and
  // tools) stand in for the session's.
  std::optional<time::QuickLookup> own;
  const time::QuickLookup* lookup = nullptr;
  if (const Value* records = req.find("records")) {
    if (!records->isArray()) return fieldError("records", "an array of records");
    own = time::quickLookupFromRecords(std::span<const Value>(records->items()));
    lookup = &*own;
  } else {
    // The session's lookup comes from the loaded state and may be null when no vault is loaded.
    lookup = sessionQuickLookup(session);
  }
  return valueOf(time::quickResultToJson(time::parseQuick(*text, {*today, lookup})));
}

// An offset field of a range object: a whole number, 0 or more.
Result<std::size_t> offsetField(const Value& range, std::string_view field, std::string_view key) {
  const Value* v = range.find(key);
  // A missing key gets d = -1, so it fails the range check below along with non-numbers.
  double d = v ? v->asNumber() : -1;
  // Accepts whole numbers from 0 upward: 3 passes, while 2.5 and -1 are rejected.
  if (!v || !v->isNumber() || d < 0 || d != std::floor(d))
    return fieldError(field, std::string("an object whose “") + std::string(key) +
                                 "” is a whole number, 0 or more");
  // Values above 1e15 are clamped before the cast to size_t.
  return static_cast<std::size_t>(d > 1e15 ? 1e15 : d);
}

Result<Fields> quickAcceptCmd(const Value& req, SessionState&) {
  Args args(req);
  auto text = args.string("text");
  if (!text) return text.error();
  auto result = args.any("result");
  if (!result) return result.error();
  if (!result->isObject()) return fieldError("result", "a quick-entry result");
  const Value* s = result->find("suggestion");
  // With no suggestion, or a null one, accepting leaves the text unchanged.
  if (!s || s->isNull()) return valueOf(*text);
  auto start = offsetField(*s, "result", "start");
  if (!start) return start.error();
  auto end = offsetField(*s, "result", "end");
  if (!end) return end.error();
  // start and end are checked before "insert". An error in any of them is reported against
  // "result".
  if (!(*s)["insert"].isString())
    return fieldError("result", "a result whose suggestion has an “insert” text");
  time::QuickSuggestion suggestion;
  suggestion.start = *start;
  suggestion.end = *end;
  suggestion.insert = (*s)["insert"].asString();
  return valueOf(time::acceptSuggestion(*text, suggestion));
}

Result<Fields> quickUnparseCmd(const Value& req, SessionState&) {
  Args args(req);
  auto text = args.string("text");
  if (!text) return text.error();
  auto chip = args.any("chip");
  if (!chip) return chip.error();
  // The chip's start and end must be whole numbers of 0 or more. Errors name "chip".
  auto start = offsetField(*chip, "chip", "start");
  if (!start) return start.error();
  auto end = offsetField(*chip, "chip", "end");
  if (!end) return end.error();
  return valueOf(time::unparse(*text, *start, *end));
}

Result<Fields> hoursParseCmd(const Value& req, SessionState&) {
  Args args(req);
  auto text = args.string("text");
  if (!text) return text.error();
  auto today = dayField(args, "today");
  if (!today) return today.error();
  auto entry = time::parseHours(*text, *today);
  // Text that parseHours does not read as an hours entry answers null rather than an error.
  return valueOf(entry ? time::hoursEntryToJson(*entry) : Value());
}

}  // namespace

// The first element of each pair is the "cmd" name a client sends. Each maps to its handler.
void addTimeCommands(CommandTable& t) {
  t.push_back({"date.parseDay", parseDayCmd});
  t.push_back({"date.parseMonth", parseMonthCmd});
  t.push_back({"date.parseTime", parseTimeCmd});
  t.push_back({"date.call", dateCallCmd});
  t.push_back({"date.batch", dateBatchCmd});
  t.push_back({"quick.parse", quickParseCmd});
  t.push_back({"quick.accept", quickAcceptCmd});
  t.push_back({"quick.unparse", quickUnparseCmd});
  t.push_back({"hours.parse", hoursParseCmd});
}

}  // namespace folian::api
