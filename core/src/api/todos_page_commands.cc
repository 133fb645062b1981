// Commands of the Todos page: its views, the rows' todo views, the
// navigation, and what drops and moves turn into.
#include <memory>

#include "api/commands.h"
#include "api/session_state.h"
#include "folian/time/dates.h"
#include "folian/time/todos_page.h"
#include "lists/todo_fields.h"
#include "time/reminders.h"

namespace folian::api {
namespace {

using json::Value;

// Same check as the day readers elsewhere: a string that time::isDay accepts.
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
  // Returns the fullStamp form of the moment, not the text as sent.
  return time::fullStamp(*s);
}

// Absent and null both give nullopt. Any other non-string is an error against `name`.
Result<std::optional<std::string>> optionalString(const Value& req, std::string_view name) {
  const Value* v = req.find(name);
  if (!v || v->isNull()) return std::optional<std::string>();
  if (!v->isString()) return fieldError(name, "a string");
  return std::optional<std::string>(v->asString());
}

// One non-string element rejects the whole list. An empty array is accepted and gives no ids.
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
  // A record id is required only for the project and place views. Other views ignore "record".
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
  // A missing or null "desc" means ascending.
  q.desc = desc && desc->asBool();
  auto layout = optionalString(req, "layout");
  if (!layout) return layout.error();
  if (*layout && **layout != "list" && **layout != "board")
    return fieldError("layout", "list or board");
  // The board layout is used only for "board". Absent, null or "list" all mean a list.
  q.board = *layout && **layout == "board";
  return q;
}

// The filter and search of a page request: `f` (filter text) and `search`,
// both optional.
struct Narrowing {
  bool asked = false;  // either field was given
  std::string text;
  std::string search;
};

Result<Narrowing> narrowingOf(const Value& req) {
  Narrowing n;
  // Walks both keys with a pointer to the slot each fills, so "f" and "search" are read the same
  // way.
  for (auto [name, slot] : {std::pair{"f", &n.text}, {"search", &n.search}}) {
    auto v = optionalString(req, name);
    if (!v) return v.error();
    // Presence alone turns narrowing on, so even "f": null makes the answer carry filter details,
    // with an empty filter text.
    if (req.find(name)) n.asked = true;
    if (*v) *slot = **v;
  }
  return n;
}

// Sets the query's narrowing to a filter and a search.
void narrow(time::PageQuery& q, const lists::Fields& fields, const lists::Filter& filter,
            const std::string& search) {
  auto matcher = std::make_shared<lists::TodoMatcher>(fields, filter, search, q.today);
  q.narrow = [matcher](const time::TodoView& v) {
    if (!matcher->passesFilter(v)) return 0;
    return matcher->passesSearch(v) ? 2 : 1;
  };
}

// {"cmd":"todos.page","view":V,"record":ID?,"today":D,"now":S,"group"?,"sort"?,
// "desc"?,"layout"?,"f"?,"search"?} → {"groups":[{"key","label","ids","drop","count",…}…]}
// With "f" or "search" the groups hold only the todos that pass both, and the
// answer adds "matched" (their number), "total" (those that pass the filter
// alone) and "filter": {"clauses":[chip…],"tooLong","count" (valid clauses),
// "quick" (the quick filter that is on, or -1)}. A chip is {"index","text",
// "key","label","op","values","shown","negated","raw" (the values),"quick" (the
// clause of the quick filter that is on, which the bar shows as that)} or, for an unknown clause,
// {"index","text","unknown":true}.
Result<Answer> pageCmd(const Value& req, SessionState& session) {
  auto parsed = pageQuery(req);
  if (!parsed) return parsed.error();
  time::PageQuery query = *parsed;
  time::PageQuery* q = &query;
  // "now" is checked only when given. Its value is not used by this command.
  if (req.find("now")) {
    auto now = momentField(Args(req), "now");
    if (!now) return now.error();
  }
  auto narrowing = narrowingOf(req);
  if (!narrowing) return narrowing.error();
  if (!session.loaded()) return notLoaded();
  lists::Fields fields;
  lists::Filter filter;
  // Fields and the filter are built only when narrowing was asked. Otherwise the query keeps no
  // narrow function, and the chips and counts below are skipped.
  if (narrowing->asked) {
    fields = lists::todoFields(*session.state);
    filter = lists::parseFilter(narrowing->text, fields, q->today);
    narrow(*q, fields, filter, narrowing->search);
  }
  time::PageCounts counts;
  auto groups = time::todosPage(*session.state, *q, &counts);
  if (!groups) return groups.error();
  json::Array out;
  out.reserve(groups->size());
  for (const time::PageGroup& g : *groups) out.push_back(time::pageGroupToJson(g));
  Fields fieldsOut{{"groups", Value(std::move(out))}};
  if (narrowing->asked) {
    json::Array chips;
    std::int64_t valid = 0;
    // `on` is the index of the quick filter that is on, or -1 when none is.
    int on = lists::quickOn(filter);
    for (std::size_t i = 0; i < filter.clauses.size(); ++i) {
      lists::Chip chip = lists::chipOf(filter.clauses[i], i, fields, q->today);
      // A chip is marked as the quick one only when a quick filter is on, the chip is known, and
      // its text equals that filter's clause exactly.
      chip.quick = on >= 0 && !chip.unknown && chip.text == lists::kTodoQuickFilters[on].clause;
      chips.push_back(lists::chipToJson(chip));
      // "count" counts only valid clauses, so it can be less than the number of chips.
      if (filter.clauses[i].valid) ++valid;
    }
    fieldsOut.emplace_back("matched", static_cast<std::int64_t>(counts.matched));
    fieldsOut.emplace_back("total", static_cast<std::int64_t>(counts.total));
    fieldsOut.emplace_back("filter", Value::object({{"clauses", Value(std::move(chips))},
                                                    {"tooLong", filter.tooLong},
                                                    {"count", valid},
                                                    {"quick", static_cast<std::int64_t>(on)}}));
  }
  return Answer(std::move(fieldsOut));
}

// {"cmd":"todos.quick", the fields of todos.page} → {"quick":[{"label","clause",
// "on","count","f"}…]}: the page's quick filters, each with the number of
// todos it would list together with the other clauses (and the search), and
// the filter text that pressing it gives.
Result<Answer> quickCmd(const Value& req, SessionState& session) {
  auto q = pageQuery(req);
  if (!q) return q.error();
  auto narrowing = narrowingOf(req);
  if (!narrowing) return narrowing.error();
  if (!session.loaded()) return notLoaded();
  lists::Fields fields = lists::todoFields(*session.state);
  lists::Filter filter = lists::parseFilter(narrowing->text, fields, q->today);
  int on = lists::quickOn(filter);
  json::Array quick;
  for (int i = 0; i < static_cast<int>(std::size(lists::kTodoQuickFilters)); ++i) {
    std::string pressed = lists::pressQuick(filter, i);
    // The filter that is already on is counted with the current text, so its count matches the
    // list as shown. Its "f" still gives what pressQuick returns.
    std::string withIt = i == on ? narrowing->text : pressed;
    time::PageQuery each = *q;
    narrow(each, fields, lists::parseFilter(withIt, fields, q->today), narrowing->search);
    time::PageCounts counts;
    auto groups = time::todosPage(*session.state, each, &counts);
    if (!groups) return groups.error();
    quick.push_back(Value::object({{"label", lists::kTodoQuickFilters[i].label},
                                   {"clause", lists::kTodoQuickFilters[i].clause},
                                   {"on", i == on},
                                   {"count", static_cast<std::int64_t>(counts.matched)},
                                   {"f", pressed}}));
  }
  return Answer(Fields{{"quick", Value(std::move(quick))}});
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
    // An unknown id yields null in its place, keeping the values aligned with the ids one to one.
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
  // The members of the nav object become the answer's top-level fields.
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
  // "after", "before" and "from" are each optional: absent or null leaves nullopt.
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
  // A refused drop answers only the reason, with no ops.
  if (plan->refused) return Answer(Fields{{"refused", *plan->refused}});
  // A missing label or done text goes out as null.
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
  // The board layout is used only for "board", as in pageQuery.
  bool board = *layout && **layout == "board";
  return Answer(Fields{{"targets", time::moveTargets(*session.state, *ids, board, *today, *now)}});
}

// {"cmd":"todos.related","record":ID,"today":D} → {"ids":[open…, done…],
// "count":N,"done":M,"defaults":{…},"placeholder":T,"view":ROUTE?}. `today` is
// checked like the page's other commands; the list itself does not depend on it.
Result<Answer> relatedCmd(const Value& req, SessionState& session) {
  Args args(req);
  auto record = args.string("record");
  if (!record) return record.error();
  auto today = dayField(args, "today");
  if (!today) return today.error();
  if (!session.loaded()) return notLoaded();
  auto related = time::relatedTodos(*session.state, *record);
  if (!related) return related.error();
  json::Array ids;
  ids.reserve(related->ids.size());
  for (const std::string& id : related->ids) ids.push_back(Value(id));
  Fields out{{"ids", Value(std::move(ids))},
             {"count", Value(static_cast<double>(related->open))},
             {"done", Value(static_cast<double>(related->ids.size() - related->open))},
             {"defaults", related->defaults},
             {"placeholder", Value(related->placeholder)}};
  // "view" is added only when relatedTodos gives a route.
  if (related->view) out.emplace_back("view", Value(*related->view));
  return Answer(std::move(out));
}

// {"cmd":"todos.bulk","action":A,"ids":[…],"value"?,"offline"?,"now":S}
// → {"ops":[…],"done":TEXT}, {"pick":KIND} while the value is not given,
// or {"disabled":REASON}.
Result<Answer> bulkCmd(const Value& req, SessionState& session) {
  Args args(req);
  time::BulkRequest bulk;
  auto action = args.string("action");
  if (!action) return action.error();
  if (!time::isBulkAction(*action))
    return fieldError("action", "one of done, day, status, project, delete");
  bulk.action = *action;
  auto ids = idsField(req);
  if (!ids) return ids.error();
  bulk.ids = std::move(ids).value();
  // "value" is passed on as given, of any type, including null.
  if (const Value* v = req.find("value")) bulk.value = *v;
  const Value* offline = req.find("offline");
  if (offline && !offline->isNull() && !offline->isBool())
    return fieldError("offline", "true or false");
  bulk.offline = offline && offline->asBool();
  auto now = momentField(args, "now");
  if (!now) return now.error();
  bulk.now = *now;
  if (!session.loaded()) return notLoaded();
  auto plan = time::planBulk(*session.state, bulk);
  if (!plan) return plan.error();
  // A disabled action is reported before a missing value is asked for. Ops are returned only when
  // neither applies.
  if (plan->disabled) return Answer(Fields{{"disabled", *plan->disabled}});
  if (plan->pick) return Answer(Fields{{"pick", *plan->pick}});
  return Answer(Fields{{"ops", time::opStepsToJson(plan->ops)}, {"done", *plan->done}});
}

}  // namespace

// Each pair maps a "cmd" name to its handler.
void addTodosPageCommands(CommandTable& t) {
  t.push_back({"todos.page", pageCmd});
  t.push_back({"todos.quick", quickCmd});
  t.push_back({"todos.views", viewsCmd});
  t.push_back({"todos.nav", navCmd});
  t.push_back({"todos.drop", dropCmd});
  t.push_back({"todos.move", moveCmd});
  t.push_back({"todos.targets", targetsCmd});
  t.push_back({"todos.related", relatedCmd});
  t.push_back({"todos.bulk", bulkCmd});
}

}  // namespace folian::api
