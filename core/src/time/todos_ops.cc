// The operations on todos: adding, editing, completing (with the next
// occurrence of a repeating todo), statuses, order, planning, the todo's own
// reminder, and turning items into todos and back.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "documents/ops_support.h"
#include "engine/ops.h"
#include "folian/records/ids.h"
#include "folian/records/indexes.h"
#include "folian/records/lookup.h"
#include "folian/records/model.h"
#include "folian/records/refs.h"
#include "folian/records/text.h"
#include "folian/time/dates.h"
#include "folian/time/quick.h"
#include "folian/time/todos.h"
#include "folian/unicode.h"
#include "records/schema.h"
#include "time/reminders.h"
#include "time/replan.h"

namespace folian::time {
namespace {

using documents::codeError;
using documents::nothing;
using documents::Out;
using engine::OpContext;
using engine::Outcome;
using engine::Toast;
using json::Value;
using records::Record;
using Fields = std::vector<std::pair<std::string, std::optional<Value>>>;
// The names of the view's fields that a change touches.
using Changed = std::set<std::string>;

constexpr std::size_t kMaxText = 2000;

// Builds an Out that carries only a toast. Every message shown by these operations goes through
// here, and undo stays on unless a caller passes false.
Out toast(std::string text, bool undo = true, std::optional<std::string> name = std::nullopt) {
  Outcome o;
  o.toast = Toast{std::move(text), undo, std::move(name)};
  return std::optional<Outcome>(std::move(o));
}

// Shorthand for an invalid-argument error that names the field which failed, so each check below
// reports its own field.
OpError bad(std::string message, std::string field) { return OpError::invalid(std::move(message), std::move(field)); }

// Accepts whole numbers from 1 to 1e15. For example, 30 passes, 30.5 fails the floor test and 0
// fails the lower bound. The upper bound keeps the number below the range where a double stops
// holding every integer exactly.
bool isPositiveInteger(const Value& v) {
  return v.isNumber() && v.asNumber() >= 1 && v.asNumber() <= 1e15 && std::floor(v.asNumber()) == v.asNumber();
}

bool isItemId(std::string_view id) {
  if (!records::isRecordId(id)) return false;
  std::string type = records::typeOfId(id);
  return type == "item" || type == "todo" || type == "event" || type == "note";
}

bool isAgent(const OpContext& ctx) { return ctx.call().actor.who == "agent/claude"; }

// The todo an operation names by `id`.
Result<TodoView> findTodo(const OpContext& ctx, const Value& args) {
  auto view = todoById(*ctx.state(), args["id"].asString());
  if (!view) return codeError(ErrorCode::notFound, "Todo not found", "id");
  return *view;
}

// Rebuilds the view from the record as it stands after earlier patches in the same operation. The
// id must exist, because the lookup result is dereferenced without a check.
TodoView reread(const OpContext& ctx, const std::string& id) { return toView(*ctx.get(id)); }

// A reminder as the view or a call gives it: a fixed moment (text), an
// offset (number), or an object with `at` or `offset`.
std::optional<ReminderSpec> reminderArg(const Value& v) {
  // A moment string becomes a fixed reminder, normalised by fullStamp, with offset 0.
  if (v.isString() && isMoment(v.asString())) return ReminderSpec{fullStamp(v.asString()), 0, std::nullopt};
  // A finite number is a relative offset. NaN or an infinity falls through to the object test and
  // yields nothing.
  if (v.isNumber() && std::isfinite(v.asNumber())) return ReminderSpec{std::nullopt, v.asNumber(), std::nullopt};
  if (!v.isObject()) return std::nullopt;
  // Objects are parsed by reminderFromJson. A parsed `at` must still be a moment and is
  // normalised; without `at`, the offset must be finite.
  auto entry = reminderFromJson(v);
  if (!entry) return std::nullopt;
  if (entry->at) {
    if (!isMoment(*entry->at)) return std::nullopt;
    entry->at = fullStamp(*entry->at);
  } else if (!std::isfinite(entry->offset)) {
    return std::nullopt;
  }
  return entry;
}

// ---- the todo patch ----

Value timeFacet(const Value& existing, const TodoView& v) {
  // Joins the view's day and time into a start stamp, e.g. time 09:30 gives the day followed by
  // T09:30:00. The caller guarantees both fields are set.
  std::string start = *v.day + "T" + *v.time + ":00";
  // The length comes from the view's duration first, then from the existing calendar event's own
  // span, and otherwise defaults to 30 minutes. For example, a stored start of 09:00 and end of
  // 10:15 give 75.
  double length = 30;
  if (v.duration) {
    length = *v.duration;
  } else if (existing.isObject() && existing["calendar"].isString()) {
    auto a = parseStamp(existing["start"].asString());
    auto b = parseStamp(existing["end"].asString());
    if (a && b) length = static_cast<double>((*b - *a) / kMsPerMinute);
  }
  // If addMinutes fails, the end falls back to the start.
  std::string end = addMinutes(start, static_cast<std::int64_t>(length)).value_or(start);
  // A record with no time object gets a fresh one with source "orvo". An existing object keeps its
  // other members, such as calendar and source, and only start, end and allDay are overwritten.
  Value base = existing.isObject() ? existing : Value::object({{"start", start}, {"end", end}, {"allDay", false},
                                                               {"source", "orvo"}});
  base = json::withMember(base, "start", Value(start));
  base = json::withMember(base, "end", Value(end));
  return json::withMember(base, "allDay", Value(false));
}

// The first reminder entry rebuilt from the merged view, the others kept.
std::optional<Value> reminderList(const Record& item, const TodoView& v) {
  json::Array list = item["reminders"].items();
  Value old = list.empty() ? Value() : list.front();
  if (!list.empty()) list.erase(list.begin());
  if (v.reminder) {
    json::Members e;
    if (v.reminder->at) {
      e.emplace_back("at", *v.reminder->at);
    } else {
      e.emplace_back("offset", v.reminder->offset);
      // A relative reminder keeps `from` only when the old first entry was also relative.
      if (old.find("offset") && old["from"].isString()) e.emplace_back("from", old["from"]);
    }
    // The old key survives. A missing or empty key becomes "r1".
    e.emplace_back("key", old["key"].isString() && !old["key"].asString().empty() ? old["key"] : Value("r1"));
    if (old.find("label")) e.emplace_back("label", old["label"]);
    if (old.find("by")) e.emplace_back("by", old["by"]);
    if (v.fired) e.emplace_back("fired", *v.fired);
    if (v.snoozed) e.emplace_back("snoozed", *v.snoozed);
    // accept is stored only when false; true or unset leaves the member out.
    if (v.accept && !*v.accept) e.emplace_back("accept", false);
    list.insert(list.begin(), Value(std::move(e)));
  }
  // Returns nothing rather than an empty list when neither the view's reminder nor any other entry
  // remains.
  if (list.empty()) return std::nullopt;
  return Value(std::move(list));
}

// Rebuilds the whole links facet from the view: people, a project, a place context and about. Any
// other member of the old links is not carried over.
std::optional<Value> linksFacet(const Record& item, const TodoView& v) {
  const Value& old = item["links"];
  json::Members m;
  if (!v.people.empty()) m.emplace_back("people", Value(json::Array(v.people.begin(), v.people.end())));
  std::string kind = v.context ? records::typeOfId(*v.context) : "";
  // A project-typed context wins over v.project, so the stored project always matches such a
  // context.
  if (kind == "project") m.emplace_back("project", *v.context);
  else if (v.project) m.emplace_back("project", *v.project);
  if (kind == "place") m.emplace_back("place", *v.context);
  if (v.about) {
    m.emplace_back("about", *v.about);
    // aboutAt is kept only while about still names the same record.
    if (old["about"].isString() && old["about"].asString() == *v.about && old.find("aboutAt"))
      m.emplace_back("aboutAt", old["aboutAt"]);
  }
  if (m.empty()) return std::nullopt;
  return Value(std::move(m));
}

// The fields of the item that carry the merged view's changed fields.
Result<Fields> todoPatch(const Record& item, const TodoView& v, const Changed& changed) {
  // Writes only the facets whose fields appear in changed. Each facet is rebuilt whole from the
  // merged view, so callers must pass a full view, not just the changed field.
  auto has = [&](const char* k) { return changed.count(k) > 0; };
  Fields f;
  if (has("text")) f.emplace_back("title", Value(v.text));
  bool schedule = has("day") || has("time") || has("duration");
  const Value& time = item["time"];
  // Any change to day, time or duration is refused when the time facet came from another source
  // than "orvo".
  if (schedule && time.isObject() && time["source"].asString() != "orvo")
    return codeError(ErrorCode::forbidden, "This event comes from Google Calendar. Change it there.");
  if (schedule || has("status") || has("done") || has("rank") || has("deadline") || has("repeat")) {
    json::Members task;
    std::string status = v.done ? "done" : (v.status == "doing" || v.status == "waiting") ? v.status : "todo";
    task.emplace_back("status", status);
    task.emplace_back("done", v.done ? Value(*v.done) : Value());
    if (v.rank) task.emplace_back("rank", *v.rank);
    if (schedule) {
      if (v.day && !v.time) task.emplace_back("day", *v.day);
    } else if (const Value* day = item["task"].find("day")) {
      task.emplace_back("day", *day);
    }
    if (v.deadline) task.emplace_back("deadline", *v.deadline);
    if (v.repeat) task.emplace_back("repeat", *v.repeat);
    if (v.duration) task.emplace_back("duration", *v.duration);
    f.emplace_back("task", Value(std::move(task)));
  }
  if (schedule) {
    if (v.day && v.time) f.emplace_back("time", timeFacet(time, v));
    else f.emplace_back("time", std::nullopt);
  }
  // The reminder list and the links are rewritten only when one of their own fields changed.
  if (has("reminder") || has("fired") || has("snoozed") || has("accept"))
    f.emplace_back("reminders", reminderList(item, v));
  if (has("context") || has("project") || has("people") || has("about")) f.emplace_back("links", linksFacet(item, v));
  return f;
}

// Applies the fields in order; a later key replaces an earlier one.
Record withFields(Record record, const Fields& fields) {
  for (const auto& [key, value] : fields) record = json::withMember(record, key, value);
  return record;
}

// Patches the todo to the merged view.
std::optional<OpError> patchTodo(OpContext& ctx, const TodoView& merged, const Changed& changed) {
  // The id must exist. Errors from building the patch (such as a foreign event) or from ctx.patch
  // are handed back to the caller.
  const Record* item = ctx.get(merged.id);
  auto fields = todoPatch(*item, merged, changed);
  if (!fields) return fields.error();
  auto done = ctx.patch(merged.id, *fields);
  if (!done) return done.error();
  return std::nullopt;
}

// Creates an item that is a todo with the given view's fields.
Result<Record> createTodo(OpContext& ctx, const TodoView& v, const Changed& changed,
                          std::optional<Value> body = std::nullopt, std::string slug = {}) {
  json::Members m{{"id", v.id},
                  {"type", "item"},
                  {"slug", slug.empty() ? records::idSuffix(v.id) : slug},
                  {"title", v.text},
                  {"task", Value::object({{"status", "todo"}, {"done", Value()}})}};
  if (body) m.emplace_back("body", *body);
  Record base(std::move(m));
  auto fields = todoPatch(base, v, changed);
  if (!fields) return fields.error();
  return ctx.create(withFields(base, *fields));
}

// ---- completing and reopening ----

std::optional<OpError> reopen(OpContext& ctx, const TodoView& view, const std::string& status) {
  // Clears the done stamp and sets the target status in one patch of the task facet.
  TodoView merged = view;
  merged.done.reset();
  merged.status = status;
  if (auto e = patchTodo(ctx, merged, {"status", "done"})) return e;
  ctx.log("reopened", view.id, "Reopened " + logText(view.text));
  return std::nullopt;
}

// The next occurrence of a completed repeating todo, under `nextId`.
std::optional<OpError> nextOccurrence(OpContext& ctx, const TodoView& view, const std::string& nextId) {
  auto day = nextRepeatDay(view.day ? *view.day : ctx.today(), *view.repeat);
  if (!day) return std::nullopt;
  TodoView next;
  next.id = nextId;
  next.text = view.text;
  next.status = "todo";
  next.rank = rankOf(view);
  next.people = view.people;
  next.day = day;
  next.time = view.time;
  next.duration = view.duration;
  // Only relative reminders carry over; a fixed `at` moment belongs to the finished occurrence.
  if (view.reminder && !view.reminder->at) next.reminder = view.reminder;
  next.repeat = view.repeat;
  next.context = view.context;
  next.project = projectOf(view);
  const Record* about = view.about ? records::findRecord(*ctx.state(), *view.about) : nullptr;
  if (about && (*about)["title"].asString() != view.text) next.about = view.about;
  else if (records::hasFacet(view.record, "body")) next.about = view.id;
  else next.about = view.about;
  auto made = createTodo(ctx, next,
                         {"text", "rank", "people", "day", "time", "duration", "reminder", "repeat", "context",
                          "project", "about"});
  if (!made) return made.error();
  return std::nullopt;
}

std::optional<OpError> complete(OpContext& ctx, const TodoView& view, const Value& args) {
  const Value& at = args["at"];
  // A given `at` must be a stamp longer than ten characters, so a bare day is refused.
  if (!at.isNull() && !(at.isString() && records::schema::isStamp(at.asString()) && at.asString().size() > 10))
    return bad("Pick when", "at");
  const Value& nextId = args["nextId"];
  // The caller supplies nextId, so the new occurrence's id is known before it is created.
  if (!nextId.isNull() && !(nextId.isString() && isItemId(nextId.asString()))) return bad("Bad todo id", "nextId");
  TodoView merged = view;
  merged.done = at.isString() ? at.asString() : ctx.now();
  merged.status = "done";
  if (auto e = patchTodo(ctx, merged, {"status", "done"})) return e;
  if (view.repeat && nextId.isString() && !records::findRecord(*ctx.state(), nextId.asString()))
    if (auto e = nextOccurrence(ctx, view, nextId.asString())) return e;
  ctx.log("done", view.id, "Completed " + logText(view.text));
  return std::nullopt;
}

// Moves a todo to another status: completing, reopening or a plain status
// change (logged only when `logPlain`).
std::optional<OpError> applyStatus(OpContext& ctx, const TodoView& view, const std::string& status,
                                   const Value& args, bool logPlain) {
  // Moving to done goes through complete and leaving done goes through reopen, so done stamps and
  // next occurrences are handled in one place. Any other move only patches the status.
  std::string from = statusOf(view);
  if (status == "done") return complete(ctx, view, args);
  if (from == "done") return reopen(ctx, view, status);
  TodoView merged = view;
  merged.status = status;
  if (auto e = patchTodo(ctx, merged, {"status"})) return e;
  if (logPlain) ctx.log("status", view.id, "Moved to " + std::string(statusLabel(status)));
  return std::nullopt;
}

std::optional<OpError> checkText(const std::string& text) {
  if (text.empty()) return bad("A todo can't be empty", "text");
  // UTF-16 units never exceed UTF-8 bytes, so text of at most 2000 bytes passes without counting
  // units.
  if (text.size() > kMaxText && unicode::utf16Length(text) > kMaxText)
    return bad("A todo is limited to 2,000 characters", "text");
  return std::nullopt;
}

std::optional<OpError> checkDeadline(const std::optional<std::string>& day, const std::optional<std::string>& deadline,
                                     std::string field) {
  // Days are compared as plain strings. A missing day or deadline skips the check.
  if (day && deadline && *deadline < *day) return bad("The deadline can't be before the day", std::move(field));
  return std::nullopt;
}

// True only for an existing record of type project.
bool isProject(const OpContext& ctx, const std::string& id) {
  const Record* r = ctx.get(id);
  return r && (*r)["type"].asString() == "project";
}

std::optional<std::string> optText(const Value& v) {
  // Empty strings count as absent, the same as non-strings.
  if (!v.isString() || v.asString().empty()) return std::nullopt;
  return v.asString();
}

std::optional<std::string> dayOfTime(const Value& time) {
  // The first ten characters of the time facet's start are taken as its day. A shorter start gives
  // none.
  const std::string& start = time["start"].asString();
  if (start.size() < 10) return std::nullopt;
  return start.substr(0, 10);
}

// ---- the operations ----

Out todoAdd(OpContext& ctx, const Value& args) {
  const std::string& id = args["id"].asString();
  // The caller chooses the id, and it must be an item-like record id.
  if (!isItemId(id)) return bad("Bad todo id", "id");
  const records::VaultState& state = *ctx.state();
  // The defaults, what the typed text says, then the fields over both.
  std::map<std::string, Value> d;
  // The lowest layer is the caller's defaults.
  for (const auto& [k, v] : args["defaults"].members()) d[k] = v;
  if (args["text"].isString()) {
    QuickOptions options{ctx.today(), &stateQuickLookup(state)};
    // Parses the typed text. Its people are appended to the defaults' list without duplicates.
    QuickResult q = parseQuick(args["text"].asString(), options);
    d["text"] = q.title;
    if (q.context) d["context"] = *q.context;
    json::Array people = d["people"].items();
    for (const std::string& p : q.people)
      if (std::none_of(people.begin(), people.end(), [&](const Value& x) { return x.asString() == p; }))
        people.push_back(p);
    d["people"] = Value(std::move(people));
    // A typed day without a typed time drops any time from the defaults, so the day does not
    // inherit it.
    if (q.day && !q.time) d.erase("time");
    if (q.day) d["day"] = *q.day;
    if (q.time) d["time"] = *q.time;
    if (q.duration) d["duration"] = *q.duration;
    if (q.reminder) d["reminder"] = reminderToJson(*q.reminder);
    if (q.deadline) d["deadline"] = *q.deadline;
    if (q.repeat) d["repeat"] = *q.repeat;
  }
  const Value& fields = args["fields"];
  // Explicit fields override both the defaults and the parsed text.
  for (const auto& [k, v] : fields.members()) d[k] = v;
  // Missing keys read as one shared null value, so every check below treats absent and null alike.
  auto get = [&](const char* k) -> const Value& {
    static const Value kNull;
    auto it = d.find(k);
    return it == d.end() ? kNull : it->second;
  };

  std::string text(unicode::trim(get("text").asString()));
  if (auto e = checkText(text)) return *e;
  if (!get("day").isNull() && !(get("day").isString() && isDay(get("day").asString()))) return bad("Bad day", "day");
  if (!get("status").isNull() && !isStatus(get("status").asString())) return bad("Bad status", "status");
  std::optional<std::string> project = optText(get("project"));
  if (project && !isProject(ctx, *project)) return bad("Pick a project", "project");
  if (!get("time").isNull() && !isTimeOfDay(get("time").asString())) return bad("Bad time", "time");
  if (!get("duration").isNull() && !isPositiveInteger(get("duration"))) return bad("Bad duration", "duration");
  if (!get("deadline").isNull() && !(get("deadline").isString() && isDay(get("deadline").asString())))
    return bad("Bad day", "deadline");
  if (!get("repeat").isNull() && !isRepeat(get("repeat").asString())) return bad("Pick a repeat", "repeat");
  std::optional<ReminderSpec> reminder;
  if (!get("reminder").isNull()) {
    reminder = reminderArg(get("reminder"));
    if (!reminder) return bad("Bad reminder", "reminder");
  }

  TodoView v;
  v.id = id;
  v.text = text;
  v.day = optText(get("day"));
  v.time = optText(get("time"));
  if (get("duration").isNumber()) v.duration = get("duration").asNumber();
  // A time without a day lands on today, and a time without a duration gets kDefaultDuration.
  if (v.time && !v.day) v.day = ctx.today();
  if (v.time && !v.duration) v.duration = kDefaultDuration;
  if (auto e = checkDeadline(v.day, optText(get("deadline")), "deadline")) return *e;
  v.context = optText(get("context"));
  // A project given without a context also becomes the context.
  if (project && !v.context) v.context = project;
  // This is refused only when the caller's own fields name a project and the context is a
  // different project. In every other case the given project takes precedence in v.project.
  if (fields.find("project") && project && v.context && records::typeOfId(*v.context) == "project" &&
      *v.context != *project)
    return bad("A todo has one project, and its context names another one. Pick one of them.", "project");
  // The project is the given one, or else the context when that is a project.
  v.project = project ? project : (v.context && records::typeOfId(*v.context) == "project") ? v.context
                                                                                           : std::nullopt;
  v.status = get("status").isString() ? get("status").asString() : "todo";
  if (v.status == "done") v.done = ctx.now();
  // A missing or invalid rank is replaced by topRank of the vault. A failure there aborts the add.
  if (get("rank").isString() && isRank(get("rank").asString())) {
    v.rank = get("rank").asString();
  } else {
    const Result<std::string>& top = topRank(state);
    if (!top) return top.error();
    v.rank = *top;
  }
  // Non-string people are skipped and duplicates are dropped.
  for (const Value& p : get("people").items())
    if (p.isString() && std::find(v.people.begin(), v.people.end(), p.asString()) == v.people.end())
      v.people.push_back(p.asString());
  v.about = optText(get("about"));
  v.reminder = reminder;
  v.deadline = optText(get("deadline"));
  v.repeat = optText(get("repeat"));
  if (isAgent(ctx) && v.reminder) v.accept = false;

  std::optional<Value> body;
  std::string slug;
  // notes from the merged fields take precedence over a top-level notes argument. A body is added
  // only when an inbox folder exists, and it gets a unique slug derived from the text.
  const Value& notes = get("notes").isString() ? get("notes") : args["notes"];
  const Record* inbox = records::folderByRole(state, "inbox");
  if (notes.isString() && inbox) {
    body = Value::object({{"folder", (*inbox)["id"]}});
    slug = records::uniqueSlug(state, "item", records::slugify(text));
  }
  Changed all{"text", "done", "status", "rank", "people", "day", "time", "duration", "reminder",
              "deadline", "repeat", "context", "project", "about", "accept"};
  auto made = createTodo(ctx, v, all, body, slug);
  if (!made) return made.error();
  // The note text is written only after the record exists.
  if (body) ctx.setBody(id, notes.asString());
  ctx.log("created", id, "Added " + logText(text));
  TodoView view = toView(*made);
  bool range = fields.find("duration") && view.time;
  return toast(addedMessage(view, *ctx.state(), ctx.today(), range), true, truncate(text));
}

// Byte offset of a UTF-16 offset into a text.
std::size_t byteOffset(std::string_view text, std::size_t units) {
  // Walks code points until the UTF-16 count reaches units. In "aé b", units 2 stops after é at
  // byte 3. An offset inside a surrogate pair counts the whole code point.
  std::size_t pos = 0, used = 0;
  while (pos < text.size() && used < units) used += unicode::utf16Units(unicode::nextCodePoint(text, pos));
  return pos;
}

Out todoEdit(OpContext& ctx, const Value& args) {
  auto view = findTodo(ctx, args);
  if (!view) return view.error();
  std::string typed(unicode::trim(args["text"].asString()));
  if (auto e = checkText(typed)) return *e;
  const records::VaultState& state = *ctx.state();
  std::vector<std::string> people = view->people;
  bool newPerson = false;
  std::optional<std::string> context;
  std::optional<records::Ref> contextRef;
  // Each mentioned person not yet linked is added once. The last tag that resolves to a project or
  // place becomes the context.
  for (const records::Ref& ref : records::scanRefs(typed)) {
    if (ref.kind != "mention" && ref.kind != "tag") continue;
    auto id = records::resolveRef(state, ref.key);
    if (!id) continue;
    std::string type = records::typeOfId(*id);
    if (ref.kind == "mention" && type == "person" &&
        std::find(people.begin(), people.end(), *id) == people.end()) {
      people.push_back(*id);
      newPerson = true;
    } else if (ref.kind == "tag" && (type == "project" || type == "place")) {
      context = id;
      contextRef = ref;
    }
  }
  std::string text = typed;
  if (contextRef) {
    // The context tag is cut out by its UTF-16 span, converted to bytes, and spaces are collapsed.
    // If the tag was all that was typed, the text keeps it.
    std::size_t a = byteOffset(typed, contextRef->start), b = byteOffset(typed, contextRef->end);
    text = documents::collapseSpace(typed.substr(0, a) + typed.substr(b));
    if (text.empty()) text = typed;
  }
  // Unchanged text with no new person or context does nothing and logs nothing.
  if (text == view->text && !context && !newPerson) return nothing();
  TodoView merged = *view;
  merged.text = text;
  merged.people = people;
  Changed changed{"text", "people"};
  if (context) {
    // The project is updated only when projectPatch gives a value for the new context.
    if (auto project = projectPatch(*view, context)) {
      merged.project = *project;
      changed.insert("project");
    }
    merged.context = context;
    changed.insert("context");
  }
  if (auto e = patchTodo(ctx, merged, changed)) return *e;
  ctx.log("edited", view->id, "Edited the todo");
  return nothing();
}

Out todoToggle(OpContext& ctx, const Value& args) {
  auto view = findTodo(ctx, args);
  if (!view) return view.error();
  if (view->done) {
    if (auto e = reopen(ctx, *view, "todo")) return *e;
    return toast("Reopened " + truncate(view->text));
  }
  if (auto e = complete(ctx, *view, args)) return *e;
  return toast("Done · " + truncate(view->text));
}

Out todoStatus(OpContext& ctx, const Value& args) {
  auto view = findTodo(ctx, args);
  if (!view) return view.error();
  const std::string& status = args["status"].asString();
  if (!isStatus(status)) return bad("Pick a status", "status");
  std::string from = statusOf(*view);
  // When statusOf already reports the target but the stored status differs, only the stored field
  // is patched, with no log or toast.
  if (from == status) {
    if (view->status == status) return nothing();
    TodoView merged = *view;
    merged.status = status;
    if (auto e = patchTodo(ctx, merged, {"status"})) return *e;
    return nothing();
  }
  if (auto e = applyStatus(ctx, *view, status, args, true)) return *e;
  return toast(statusMessage(*view, from, status));
}

Out todoMove(OpContext& ctx, const Value& args) {
  auto view = findTodo(ctx, args);
  if (!view) return view.error();
  const Value& rank = args["rank"];
  if (!rank.isNull() && !(rank.isString() && isRank(rank.asString()))) return bad("Bad position", "rank");
  const Value& status = args["status"];
  if (!status.isNull() && !isStatus(status.asString())) return bad("Pick a status", "status");
  const Value* projectArg = args.find("project");
  std::optional<std::string> project = projectArg ? optText(*projectArg) : std::nullopt;
  if (project && !isProject(ctx, *project)) return bad("Pick a project", "project");

  std::string from = statusOf(*view);
  // Compares against statusOf, not the raw stored status.
  bool statusChanged = status.isString() && status.asString() != from;
  if (statusChanged)
    if (auto e = applyStatus(ctx, *view, status.asString(), args, false)) return *e;
  TodoView current = reread(ctx, view->id);
  if (rank.isString() && current.rank != rank.asString()) {
    current.rank = rank.asString();
    if (auto e = patchTodo(ctx, current, {"rank"})) return *e;
  }
  // A project argument that is present but null or empty clears the project.
  bool projectChanged = projectArg && project != projectOf(current);
  if (projectChanged) {
    Changed changed{"project"};
    // The context follows the project only when it was empty or itself a project; a place context
    // stays.
    if (!current.context || records::typeOfId(*current.context) == "project") {
      current.context = project;
      changed.insert("context");
    }
    current.project = project;
    if (auto e = patchTodo(ctx, current, changed)) return *e;
  }
  // One log line covers the whole move, with a project change taking precedence.
  std::string line = projectChanged ? "Changed the project"
                     : !statusChanged ? "Moved"
                                      : "Moved to " + std::string(statusLabel(status.asString()));
  ctx.log("moved", view->id, line);
  if (projectChanged) {
    const Record* p = project ? ctx.get(*project) : nullptr;
    return toast("Moved " + truncate(view->text) + " to " + (p ? (*p)["title"].asString() : "No project"));
  }
  if (statusChanged) return toast(statusMessage(*view, from, status.asString()));
  return nothing();
}

Out taskSet(OpContext& ctx, const Value& args) {
  const std::string& id = args["id"].asString();
  const Record* item = ctx.get(id);
  if (!item) return codeError(ErrorCode::notFound, "Record not found", "id");
  // Only records of type item can carry a task facet.
  if ((*item)["type"].asString() != "item") return bad("Only items can be todos", "id");
  const Value* day = args.find("day");
  const Value* deadline = args.find("deadline");
  const Value* repeat = args.find("repeat");
  const Value* duration = args.find("duration");
  // Absent or null counts as valid here; null later removes the key.
  auto dayOk = [](const Value* v) { return !v || v->isNull() || (v->isString() && isDay(v->asString())); };
  if (!dayOk(day)) return bad("Bad day", "day");
  if (!dayOk(deadline)) return bad("Bad day", "deadline");
  if (repeat && !repeat->isNull() && !isRepeat(repeat->asString())) return bad("Pick a repeat", "repeat");
  if (duration && !duration->isNull() && !isPositiveInteger(*duration)) return bad("Bad duration", "duration");

  bool fresh = !records::hasFacet(*item, "task");
  Value task = (*item)["task"];
  if (fresh) {
    const Result<std::string>& top = topRank(*ctx.state());
    if (!top) return top.error();
    task = Value::object({{"status", "todo"}, {"done", Value()}, {"rank", *top}});
  }
  // Timed items keep their day in the time facet, so a day argument is ignored for them.
  bool timed = records::hasFacet(*item, "time");
  auto set = [&](const char* key, const Value* v) {
    if (!v) return;
    // A null argument removes the key from the task; an absent one leaves it untouched.
    task = json::withMember(task, key, v->isNull() ? std::nullopt : std::optional<Value>(*v));
  };
  if (!timed) set("day", day);
  set("deadline", deadline);
  set("repeat", repeat);
  set("duration", duration);
  // For timed items the deadline is checked against the day of the time facet's start.
  std::optional<std::string> effectiveDay =
      timed ? dayOfTime((*item)["time"]) : optText(task["day"]);
  // The error names deadline when a deadline was given, otherwise day.
  if (auto e = checkDeadline(effectiveDay, optText(task["deadline"]), deadline ? "deadline" : "day")) return *e;
  auto done = ctx.patch(id, {{"task", task}});
  if (!done) return done.error();
  if (!fresh) {
    ctx.log("edited", id, "Changed the todo");
    return nothing();
  }
  ctx.log("created", id, "Added to Todos");
  return toast("Made " + truncate((*item)["title"].asString()) + " a todo");
}

Out taskClear(OpContext& ctx, const Value& args) {
  auto view = findTodo(ctx, args);
  if (!view) return view.error();
  const Record& item = view->record;
  bool timed = records::hasFacet(item, "time");
  if (!timed && !records::hasFacet(item, "body"))
    return bad("The todo is all this item has. Delete it instead.", "id");
  Fields f{{"task", std::nullopt}};
  std::string where = "still in Notes";
  if (timed) {
    // A calendar event stays where it is. A time facet without a calendar is moved onto the
    // Personal calendar so the item survives as an event.
    if (item["time"]["calendar"].isString()) {
      where = "still on the calendar";
    } else {
      f.emplace_back("time", json::withMember(item["time"], "calendar", Value("Personal")));
      where = "now an event on Personal";
    }
  }
  auto done = ctx.patch(view->id, f);
  if (!done) return done.error();
  ctx.log("edited", view->id, "Removed from Todos");
  return toast("Removed from Todos · " + where);
}

Out todoPlan(OpContext& ctx, const Value& args) {
  auto view = findTodo(ctx, args);
  if (!view) return view.error();
  const Value& day = args["day"];
  // A day is required; time and duration are optional.
  if (!(day.isString() && isDay(day.asString()))) return bad("Pick a day", "day");
  const Value* time = args.find("time");
  if (time && !time->isNull() && !isTimeOfDay(time->asString())) return bad("Bad time", "time");
  const Value& duration = args["duration"];
  if (!duration.isNull() && !isPositiveInteger(duration)) return bad("Bad duration", "duration");

  // An absent time keeps the old one, while null or an empty string clears it.
  std::optional<std::string> newTime = !time ? view->time : time->isNull() ? std::nullopt : optText(*time);
  std::optional<double> newDuration;
  // For a calendar event the duration is not defaulted, because timeFacet then reads the event's
  // own span.
  bool ownLength = view->record["time"]["calendar"].isString();
  if (duration.isNumber()) newDuration = duration.asNumber();
  else if (newTime && !ownLength) newDuration = view->duration ? *view->duration : kDefaultDuration;
  else newDuration = view->duration;

  // reminderReplan supplies a view and changed fields for the reminder; the new schedule is laid
  // over them.
  Replan replan = reminderReplan(*view, day.asString(), newTime, ctx.now());
  TodoView merged = replan.merged;
  merged.day = day.asString();
  merged.time = newTime;
  merged.duration = newDuration;
  Changed changed = replan.changed;
  changed.insert({"day", "time", "duration"});
  if (auto e = patchTodo(ctx, merged, changed)) return *e;
  std::string line = "Planned for " + weekdayDate(day.asString(), ctx.today()).value_or(day.asString());
  if (newTime) line += " " + *newTime;
  ctx.log("planned", view->id, line);
  bool range = duration.isNumber() && newTime;
  return toast(plannedMessage(merged, ctx.today(), range, replan.suffix));
}

Out todoUnplan(OpContext& ctx, const Value& args) {
  auto view = findTodo(ctx, args);
  if (!view) return view.error();
  if (!view->day && !view->time) return nothing();
  Replan replan = reminderReplan(*view, std::nullopt, std::nullopt, ctx.now());
  TodoView merged = replan.merged;
  merged.day.reset();
  merged.time.reset();
  Changed changed = replan.changed;
  changed.insert({"day", "time"});
  if (auto e = patchTodo(ctx, merged, changed)) return *e;
  ctx.log("unplanned", view->id, "Removed the date");
  return toast("Unplanned " + truncate(view->text) + replan.suffix);
}

Out todoRemind(OpContext& ctx, const Value& args) {
  auto view = findTodo(ctx, args);
  if (!view) return view.error();
  const Value& given = args["reminder"];
  std::optional<ReminderSpec> reminder;
  if (!given.isNull()) {
    reminder = reminderArg(given);
    if (!reminder) return bad("Bad reminder", "reminder");
  }
  TodoView merged = *view;
  // Setting or clearing a reminder also resets fired, snoozed and accept.
  merged.reminder = reminder;
  merged.fired.reset();
  merged.snoozed.reset();
  merged.accept.reset();
  if (isAgent(ctx) && reminder) merged.accept = false;
  if (auto e = patchTodo(ctx, merged, {"reminder", "fired", "snoozed", "accept"})) return *e;
  ctx.log("reminder", view->id, reminder ? "Set a reminder" : "Removed the reminder");
  return nothing();
}

Out todoSnooze(OpContext& ctx, const Value& args) {
  auto view = findTodo(ctx, args);
  if (!view) return view.error();
  const std::string& until = args["until"].asString();
  if (!isMoment(until)) return bad("Pick when", "until");
  // A moment carrying seconds keeps 19 characters; otherwise the first 16 are kept with ":00"
  // appended, e.g. T09:30 becomes T09:30:00.
  std::string moment = until.size() >= 19 && until[16] == ':' && records::schema::isStamp(until.substr(0, 19))
                           ? until.substr(0, 19)
                           : until.substr(0, 16) + ":00";
  TodoView merged = *view;
  merged.snoozed = moment;
  Changed changed{"snoozed"};
  if (!merged.reminder) {
    merged.reminder = ReminderSpec{moment, 0, std::nullopt};
    changed.insert("reminder");
  }
  if (auto e = patchTodo(ctx, merged, changed)) return *e;
  // The characters from offset 11 give the HH:MM part of the moment.
  std::string text = "Snoozed until " + dayWord(moment.substr(0, 10), ctx.today()) + " " + moment.substr(11, 5);
  ctx.log("snoozed", view->id, text);
  return toast(text);
}

Out todoAccept(OpContext& ctx, const Value& args) {
  auto view = findTodo(ctx, args);
  if (!view) return view.error();
  // Acts only on a reminder that is still waiting with accept=false.
  if (!(view->accept && !*view->accept)) return nothing();
  TodoView merged = *view;
  merged.accept.reset();
  if (auto e = patchTodo(ctx, merged, {"accept"})) return *e;
  ctx.log("accepted", view->id, "Accepted the reminder");
  return nothing();
}

}  // namespace
}  // namespace folian::time

namespace folian::engine {

// Maps each operation name to its handler. An op name missing here has no handler in this table.
void addTodosOps(ExecTable& execs) {
  execs["todo.add"] = time::todoAdd;
  execs["todo.edit"] = time::todoEdit;
  execs["todo.toggle"] = time::todoToggle;
  execs["todo.status"] = time::todoStatus;
  execs["todo.move"] = time::todoMove;
  execs["task.set"] = time::taskSet;
  execs["task.clear"] = time::taskClear;
  execs["todo.plan"] = time::todoPlan;
  execs["todo.unplan"] = time::todoUnplan;
  execs["todo.remind"] = time::todoRemind;
  execs["todo.snooze"] = time::todoSnooze;
  execs["todo.accept"] = time::todoAccept;
}

}  // namespace folian::engine
