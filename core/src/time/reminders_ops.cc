// The reminder operations: adding, removing, snoozing, firing, handling and
// accepting the entries of a record's reminder list.
#include <cmath>

#include "documents/ops_support.h"
#include "folian/time/dates.h"
#include "folian/unicode.h"
#include "time/reminders.h"

namespace folian::time {
namespace {

using documents::codeError;
using documents::inToast;
using documents::nothing;
using documents::Out;
using documents::toastOut;
using engine::OpContext;
using json::Value;

// Labels are trimmed and then cut to this many UTF-16 code units by cutTo.
constexpr std::size_t kLabelLength = 80;

// The record the call names by `id` (or, in the legacy firing form, `todo`).
Result<Record> owner(OpContext& ctx, const std::string& id) {
  // A missing record and one that is not remindable get the same refusal, pointed at the id field.
  const Record* r = ctx.get(id);
  if (!r || !remindable(*r)) return OpError::invalid("Reminders don't go on this", std::string("id"));
  return *r;
}

// Shared by every lookup by key that finds no entry. The error points at the key field.
OpError notFound() { return codeError(ErrorCode::notFound, "Reminder not found", std::string("key")); }

// The entry position of `key` in the record's list, or -1.
int indexOfKey(const Record& record, const Value& key) {
  // Matching is exact string equality, and the first match wins. A non-string key never matches,
  // and neither do entries whose key is not a string.
  const json::Array& list = record["reminders"].items();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (key.isString() && list[i]["key"].isString() && list[i]["key"].asString() == key.asString())
      return static_cast<int>(i);
  return -1;
}

// Writes the list back, dropping the field when it is empty.
void writeList(OpContext& ctx, const std::string& id, json::Array list, bool stamp = true) {
  // An empty list leaves the optional empty, and that empty value is what the patch receives for
  // the field, so removing the last reminder drops the field. The stamp flag is passed through to
  // the patch unchanged.
  std::optional<Value> value;
  if (!list.empty()) value = Value(std::move(list));
  ctx.patch(id, {{"reminders", value}}, stamp);
}

Value withField(const Value& entry, std::string_view key, std::optional<Value> value) {
  return json::withMember(entry, key, std::move(value));
}

// Keeps whole code points while the running UTF-16 count stays within max, so a surrogate pair is
// never split. With 79 units kept and max 80, a next emoji needing 2 units would bring the count
// to 81, which stops the copy and leaves 79 units.
std::string cutTo(std::string_view text, std::size_t max) {
  std::u32string kept;
  std::size_t units = 0;
  for (char32_t c : unicode::decodeUtf8(text)) {
    units += unicode::utf16Units(c);
    if (units > max) break;
    kept.push_back(c);
  }
  return unicode::encodeUtf8(kept);
}

// "Thu 5. 3. 08:00" for a Stamp, against today.
std::string dayAndClock(std::string_view stamp, std::string_view today) {
  // When the date part has no weekday form, the text starts with a lone space followed by the
  // clock.
  return weekdayDate(stamp.substr(0, 10), today).value_or("") + " " + clockOf(stamp);
}

// The moment argument `name` in full form: given and valid, absent (then now),
// or the refusal "Pick when".
Result<std::string> momentArg(OpContext& ctx, const Value& args, std::string_view name) {
  // Both the given moment and the fallback to now come back in fullStamp form.
  const Value& v = args[name];
  if (v.isNull()) return fullStamp(ctx.now());
  if (!v.isString() || !isMoment(v.asString())) return OpError::invalid("Pick when", std::string(name));
  return fullStamp(v.asString());
}

Out reminderAdd(OpContext& ctx, const Value& args) {
  const std::string& id = args["id"].asString();
  auto rec = owner(ctx, id);
  if (!rec) return rec.error();
  const Value& key = args["key"];
  // Keys must be non-empty strings. Uniqueness is checked further down against the existing list.
  if (!key.isString() || key.asString().empty()) return OpError::invalid("A reminder needs a key", std::string("key"));
  const Value& entry = args["entry"];
  const Value& at = entry["at"];
  const Value& offset = entry["offset"];
  // An explicit null counts as absent, so an at of null next to an offset is read as an offset
  // reminder.
  bool hasAt = entry.find("at") && !at.isNull();
  bool hasOffset = entry.find("offset") && !offset.isNull();
  const Value& from = entry["from"];
  bool goodAt = at.isString() && isMoment(at.asString());
  // An offset must be a finite number, and from, when present, must be one of the two anchors.
  bool goodOffset = offset.isNumber() && std::isfinite(offset.asNumber()) &&
                    (from.isNull() || from.asString() == "time" || from.asString() == "deadline");
  // hasAt == hasOffset refuses an entry with both or with neither, and whichever is present must
  // also be well formed.
  if (!entry.isObject() || hasAt == hasOffset || (hasAt && !goodAt) || (hasOffset && !goodOffset))
    return OpError::invalid("Pick when", std::string("entry"));
  if (indexOfKey(*rec, key) >= 0) return OpError::invalid("That reminder exists already", std::string("key"));

  json::Members m;
  if (hasAt) {
    // A fixed moment is stored in full stamp form. An offset entry keeps from only when it was
    // given.
    m.emplace_back("at", fullStamp(at.asString()));
  } else {
    m.emplace_back("offset", offset);
    if (from.isString()) m.emplace_back("from", from);
  }
  m.emplace_back("key", key);
  std::string label = cutTo(unicode::trim(entry["label"].asString()), kLabelLength);
  if (!label.empty()) m.emplace_back("label", label);
  // Entries added by the actor checked here are stored with accept false and a by object naming
  // that actor. reminderAccept later strips accept from every entry.
  if (ctx.call().actor.who == "agent/claude") {
    m.emplace_back("accept", false);
    m.emplace_back("by", Value::object({{"who", "agent/claude"}}));
  }
  Value added(std::move(m));
  // The list is a copy, so the record as read stays unchanged until writeList patches it.
  json::Array list = (*rec)["reminders"].items();
  list.push_back(added);
  writeList(ctx, id, std::move(list));
  ctx.log("reminder", id, "Added a reminder");

  std::string toast = "Added a reminder";
  // The moment and title are worked out from the record as read before the write, paired with the
  // new entry. The moment part is left out when effectiveAt yields none.
  if (auto when = effectiveAt(*rec, added)) toast += " · " + dayAndClock(*when, ctx.today());
  toast += " · " + inToast(reminderTitle(*rec, added));
  return toastOut(toast);
}

// The record and the position of the entry named by `key`.
struct Target {
  // A copy of the record, so entry() reads the list as it was when looked up, not as it is after a
  // later write.
  Record record;
  // Valid only for that copy, since it comes from indexOfKey over the same list.
  std::size_t index = 0;
  const Value& entry() const { return record["reminders"].items()[index]; }
};

// Resolves the owner first and then the key. Either failure is returned as it is.
Result<Target> target(OpContext& ctx, const Value& args) {
  auto rec = owner(ctx, args["id"].asString());
  if (!rec) return rec.error();
  int i = indexOfKey(*rec, args["key"]);
  if (i < 0) return notFound();
  return Target{*rec, static_cast<std::size_t>(i)};
}

// Replaces the entry at the target's position.
void rewrite(OpContext& ctx, const Target& t, Value entry, bool stamp = true) {
  // The replaced entry keeps its position in the list, and stamp is forwarded to writeList.
  json::Array list = t.record["reminders"].items();
  list[t.index] = std::move(entry);
  writeList(ctx, t.record["id"].asString(), std::move(list), stamp);
}

Out reminderRemove(OpContext& ctx, const Value& args) {
  auto t = target(ctx, args);
  if (!t) return t.error();
  json::Array list = t->record["reminders"].items();
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(t->index));
  const std::string& id = t->record["id"].asString();
  // Removing the last entry drops the field, through writeList.
  writeList(ctx, id, std::move(list));
  ctx.log("reminder", id, "Removed a reminder");
  return toastOut("Removed the reminder");
}

Out reminderSnooze(OpContext& ctx, const Value& args) {
  auto t = target(ctx, args);
  if (!t) return t.error();
  const Value& until = args["until"];
  // Unlike momentArg there is no fallback to now: until must be given.
  if (!until.isString() || !isMoment(until.asString())) return OpError::invalid("Pick when", std::string("until"));
  std::string moment = fullStamp(until.asString());
  // Any earlier snoozed value is overwritten, and the entry's other fields are kept.
  rewrite(ctx, *t, withField(t->entry(), "snoozed", Value(moment)));
  std::string text = "Snoozed until " + dayAndClock(moment, ctx.today());
  ctx.log("snoozed", t->record["id"].asString(), text);
  return toastOut(text);
}

// The legacy firing form names the todo: its first unhandled entry, else its
// first entry, else "r1"; a record with facets but no reminder is left alone.
Result<std::optional<Target>> legacyTarget(OpContext& ctx, const Value& args) {
  auto rec = owner(ctx, args["todo"].asString());
  if (!rec) return rec.error();
  const json::Array& list = (*rec)["reminders"].items();
  // A record with no entries but any of these facets gives an empty result, which reminderFire
  // turns into a silent no-op. A record without them is reported as not found.
  if (list.empty()) {
    for (const char* facet : {"task", "time", "body", "links"})
      if (rec->find(facet)) return std::optional<Target>();
    return notFound();
  }
  // Starting at 0 means that when every entry is handled, the first one is chosen.
  std::size_t index = 0;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!isHandled(list[i])) {
      index = i;
      break;
    }
  return std::optional<Target>(Target{*rec, index});
}

Out reminderFire(OpContext& ctx, const Value& args) {
  std::optional<Target> t;
  if (!args.find("id") && args["todo"].isString()) {
    auto legacy = legacyTarget(ctx, args);
    if (!legacy) return legacy.error();
    t = std::move(*legacy);
    if (!t) return nothing();
  } else {
    auto named = target(ctx, args);
    if (!named) return named.error();
    t = std::move(*named);
  }
  auto at = momentArg(ctx, args, "at");
  if (!at) return at.error();
  const Value& entry = t->entry();
  // A done task, a handled entry and an entry awaiting acceptance are all left untouched without
  // an error.
  if (t->record["task"]["done"].isString() || isHandled(entry) || awaitsAcceptance(entry)) return nothing();
  // Firing clears any snooze and records the moment. It is the only write in these operations that
  // passes false for the stamp flag.
  rewrite(ctx, *t, withField(withField(entry, "snoozed", std::nullopt), "fired", Value(*at)), false);
  ctx.log("fired", t->record["id"].asString(), "Reminder fired at " + clockOf(*at));
  return nothing();
}

Out reminderHandle(OpContext& ctx, const Value& args) {
  auto t = target(ctx, args);
  if (!t) return t.error();
  auto at = momentArg(ctx, args, "at");
  if (!at) return at.error();
  // Handling twice is a no-op, so the first handled moment is the one kept.
  if (isHandled(t->entry())) return nothing();
  rewrite(ctx, *t, withField(t->entry(), "handled", Value(*at)));
  ctx.log("reminder", t->record["id"].asString(), "Handled a reminder");
  // The title is taken from the entry as it was before handled was added, because t still holds
  // the earlier copy.
  return toastOut("Done · " + inToast(reminderTitle(t->record, t->entry())));
}

Out reminderAccept(OpContext& ctx, const Value& args) {
  const std::string& id = args["id"].asString();
  auto rec = owner(ctx, id);
  if (!rec) return rec.error();
  json::Array list = (*rec)["reminders"].items();
  bool any = false;
  for (Value& entry : list)
    if (awaitsAcceptance(entry)) any = true;
  // When no entry waits for acceptance, nothing is written or logged.
  if (!any) return nothing();
  // Once any entry waits, accept is removed from every entry, not only from the waiting ones.
  for (Value& entry : list) entry = withField(entry, "accept", std::nullopt);
  writeList(ctx, id, std::move(list));
  ctx.log("accepted", id, "Accepted the reminder");
  return nothing();
}

}  // namespace
}  // namespace folian::time

namespace folian::engine {

// Registers the six operations under their dotted names, replacing any earlier entry with the same
// name.
void addRemindersOps(ExecTable& execs) {
  using namespace time;
  execs["reminder.add"] = reminderAdd;
  execs["reminder.remove"] = reminderRemove;
  execs["reminder.snooze"] = reminderSnooze;
  execs["reminder.fire"] = reminderFire;
  execs["reminder.handle"] = reminderHandle;
  execs["reminder.accept"] = reminderAccept;
}

}  // namespace folian::engine
