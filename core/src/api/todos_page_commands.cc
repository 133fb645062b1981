// Commands of the Todos page: its views, the rows' todo views, the
// navigation, and what drops and moves turn into.
#include "api/commands.h"
#include "api/session_state.h"
#include "folian/time/dates.h"
#include "folian/time/todos_page.h"
#include "time/reminders.h"

namespace folian::api {
namespace {

using json::Value;

Result<std::string> dayField(const Args& args, std::string_view name) {
  auto s = args.string(name);
  if (!s) return s.error();
  if (!time::isDay(*s)) return fieldError(name, "a day (YYYY-MM-DD)");
  return *s;
}

Result<std::string> momentField(const Args& args, std::string_view name) {
  auto s = args.string(name);
  if (!s) return s.error();
  if (!time::isMoment(*s)) return fieldError(name, "a moment (YYYY-MM-DDTHH:MM:SS)");
  return time::fullStamp(*s);
}

Result<std::optional<std::string>> optionalString(const Value& req, std::string_view name) {
  const Value* v = req.find(name);
  if (!v || v->isNull()) return std::optional<std::string>();
  if (!v->isString()) return fieldError(name, "a string");
  return std::optional<std::string>(v->asString());
}

Result<std::vector<std::string>> idsField(const Value& req) {
  const Value* v = req.find("ids");
  if (!v || !v->isArray()) return fieldError("ids", "a list of ids");
  std::vector<std::string> ids;
  for (const Value& id : v->items()) {
    if (!id.isString()) return fieldError("ids", "a list of ids");
    ids.push_back(id.asString());
  }
  return ids;
}

// The view, its record, today and the optional grouping, sort and layout.
Result<time::PageQuery> pageQuery(const Value& req) {
  Args args(req);
  time::PageQuery q;
  auto view = args.string("view");
  if (!view) return view.error();
  if (!time::isPageView(*view))
    return fieldError("view", "one of all, today, upcoming, anytime, done, project, place");
  q.view = *view;
  if (q.view == "project" || q.view == "place") {
    auto record = args.string("record");
    if (!record) return record.error();
    q.record = *record;
  }
  auto today = dayField(args, "today");
  if (!today) return today.error();
  q.today = *today;
  auto group = optionalString(req, "group");
  if (!group) return group.error();
  if (*group) {
    if (**group != "project" && **group != "day" && **group != "status" && **group != "none")
      return fieldError("group", "one of project, day, status, none");
    q.grouping = **group;
  }
  auto sort = optionalString(req, "sort");
  if (!sort) return sort.error();
  if (*sort) {
    if (**sort != "manual" && **sort != "when" && **sort != "deadline" && **sort != "created" &&
        **sort != "title")
      return fieldError("sort", "one of manual, when, deadline, created, title");
    q.sort = **sort;
  }
  const Value* desc = req.find("desc");
  if (desc && !desc->isNull() && !desc->isBool()) return fieldError("desc", "true or false");
  q.desc = desc && desc->asBool();
  auto layout = optionalString(req, "layout");
  if (!layout) return layout.error();
  if (*layout && **layout != "list" && **layout != "board")
    return fieldError("layout", "list or board");
  q.board = *layout && **layout == "board";
  return q;
}

// {"cmd":"todos.page","view":V,"record":ID?,"today":D,"now":S,"group"?,"sort"?,
// "desc"?,"layout"?} → {"groups":[{"key","label","ids","drop","count",…}…]}
Result<Answer> pageCmd(const Value& req, SessionState& session) {
  auto q = pageQuery(req);
  if (!q) return q.error();
  if (req.find("now")) {
    auto now = momentField(Args(req), "now");
    if (!now) return now.error();
  }
  if (!session.loaded()) return notLoaded();
  auto groups = time::todosPage(*session.state, *q);
  if (!groups) return groups.error();
  json::Array out;
  out.reserve(groups->size());
  for (const time::PageGroup& g : *groups) out.push_back(time::pageGroupToJson(g));
  return Answer(Fields{{"groups", Value(std::move(out))}});
}

// {"cmd":"todos.views","ids":[…],"today":D} → {"values":[view or null…]}
Result<Answer> viewsCmd(const Value& req, SessionState& session) {
  auto ids = idsField(req);
  if (!ids) return ids.error();
  auto today = dayField(Args(req), "today");
  if (!today) return today.error();
  if (!session.loaded()) return notLoaded();
  json::Array values;
  values.reserve(ids->size());
  for (const std::string& id : *ids) {
    auto view = time::todoById(*session.state, id);
    values.push_back(view ? time::todoViewToJson(*view, session.state.get()) : Value());
  }
  return Answer(Fields{{"values", Value(std::move(values))}});
}

// {"cmd":"todos.nav","today":D} → {"views":[…],"projects":{"active","paused","done"},"places":[…]}
Result<Answer> navCmd(const Value& req, SessionState& session) {
  auto today = dayField(Args(req), "today");
  if (!today) return today.error();
  if (!session.loaded()) return notLoaded();
  Value nav = time::todosNav(*session.state, *today);
  return Answer(Fields(nav.members()));
}

// {"cmd":"todos.drop","ids":[…],"drop":KEY,"after":ID|null,"before":ID|null,
// "from":GROUP?,"today":D,"now":S} → {"ops":[{"name","args"}…],"label","done"}
// or {"refused":TEXT}.
Result<Answer> dropCmd(const Value& req, SessionState& session) {
  Args args(req);
  time::DropRequest drop;
  auto ids = idsField(req);
  if (!ids) return ids.error();
  drop.ids = std::move(ids).value();
  auto key = args.string("drop");
  if (!key) return key.error();
  drop.drop = *key;
  for (auto [name, slot] :
       {std::pair{"after", &drop.after}, {"before", &drop.before}, {"from", &drop.from}}) {
    auto v = optionalString(req, name);
    if (!v) return v.error();
    *slot = *v;
  }
  auto today = dayField(args, "today");
  if (!today) return today.error();
  drop.today = *today;
  auto now = momentField(args, "now");
  if (!now) return now.error();
  drop.now = *now;
  if (!session.loaded()) return notLoaded();
  auto plan = time::planDrop(*session.state, drop);
  if (!plan) return plan.error();
  if (plan->refused) return Answer(Fields{{"refused", *plan->refused}});
  auto text = [](const std::optional<std::string>& s) { return s ? Value(*s) : Value(); };
  return Answer(Fields{{"ops", time::opStepsToJson(plan->ops)},
                       {"label", text(plan->label)},
                       {"done", text(plan->done)}});
}

// {"cmd":"todos.move","id":I,"dir":"up"|"down"|"top"|"bottom", and the view
// fields of todos.page} → {"ops":[the one todo.move, or none at the ends]}
Result<Answer> moveCmd(const Value& req, SessionState& session) {
  Args args(req);
  auto id = args.string("id");
  if (!id) return id.error();
  auto dir = args.string("dir");
  if (!dir) return dir.error();
  if (*dir != "up" && *dir != "down" && *dir != "top" && *dir != "bottom")
    return fieldError("dir", "one of up, down, top, bottom");
  auto q = pageQuery(req);
  if (!q) return q.error();
  if (!session.loaded()) return notLoaded();
  auto ops = time::planMove(*session.state, *q, *id, *dir);
  if (!ops) return ops.error();
  return Answer(Fields{{"ops", time::opStepsToJson(*ops)}});
}

// {"cmd":"todos.targets","ids":[…],"layout":"list"|"board"?,"today":D,"now":S}
// → {"targets":[{"group","label","drop","refused"?}…]}
Result<Answer> targetsCmd(const Value& req, SessionState& session) {
  Args args(req);
  auto ids = idsField(req);
  if (!ids) return ids.error();
  auto layout = optionalString(req, "layout");
  if (!layout) return layout.error();
  if (*layout && **layout != "list" && **layout != "board")
    return fieldError("layout", "list or board");
  auto today = dayField(args, "today");
  if (!today) return today.error();
  auto now = momentField(args, "now");
  if (!now) return now.error();
  if (!session.loaded()) return notLoaded();
  bool board = *layout && **layout == "board";
  return Answer(Fields{{"targets", time::moveTargets(*session.state, *ids, board, *today, *now)}});
}

}  // namespace

void addTodosPageCommands(CommandTable& t) {
  t.push_back({"todos.page", pageCmd});
  t.push_back({"todos.views", viewsCmd});
  t.push_back({"todos.nav", navCmd});
  t.push_back({"todos.drop", dropCmd});
  t.push_back({"todos.move", moveCmd});
  t.push_back({"todos.targets", targetsCmd});
}

}  // namespace folian::api
