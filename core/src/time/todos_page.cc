// The Todos page's views: membership, groups, order, board columns and the
// navigation counts, all read from the per-state page index.
#include "folian/time/todos_page.h"

#include <algorithm>
#include <functional>
#include <map>

#include "documents/library.h"
#include "folian/records/indexes.h"
#include "folian/records/model.h"
#include "folian/time/dates.h"
#include "time/todos_page_index.h"

namespace folian::time {
namespace {

using json::Value;

// ---- membership ----

// The todos done within the last 7 days (today included), newest first, that
// pass `keep`.
template <typename F>
void recentDone(const PageIndex& index, const std::vector<int>& done, std::string_view today,
                F keep, std::vector<int>& out) {
  std::string first = addDays(today, -6).value_or("");
  for (int i : done) {
    if (index.doneDayAt(i) < first) break;
    if (keep(i)) out.push_back(i);
  }
}

// Looks up a list without inserting into the map. A missing key gets a shared static empty vector,
// so the returned reference stays valid after the call.
const std::vector<int>& listOr(const std::unordered_map<std::string, std::vector<int>>& m,
                               const std::string& key) {
  static const std::vector<int> kNone;
  auto it = m.find(key);
  return it == m.end() ? kNone : it->second;
}

std::vector<int> members(const PageIndex& index, const PageQuery& q) {
  std::vector<int> out;
  const std::string& today = q.today;
  std::size_t upTo = whenUpTo(index, today);
  auto whenOf = [&](int i) -> const std::string& { return index.whenAt(i); };
  if (q.view == "all") {
    out = index.open;
    if (q.board)
      recentDone(
          index, index.done, today, [](int) { return true; }, out);
  } else if (q.view == "today") {
    out.assign(index.openByWhen.begin(),
               index.openByWhen.begin() + static_cast<std::ptrdiff_t>(upTo));
    if (q.board)
      recentDone(
          index, index.done, today, [&](int i) { return !whenOf(i).empty() && whenOf(i) <= today; },
          out);
  } else if (q.view == "upcoming") {
    out.assign(index.openByWhen.begin() + static_cast<std::ptrdiff_t>(upTo),
               index.openByWhen.end());
    if (q.board)
      recentDone(
          index, index.done, today, [&](int i) { return whenOf(i) > today; }, out);
  } else if (q.view == "anytime") {
    out = index.anytime;
    if (q.board)
      recentDone(
          index, index.done, today, [&](int i) { return whenOf(i).empty(); }, out);
  } else if (q.view == "done") {
    out = index.done;
  } else {
    bool project = q.view == "project";
    out = listOr(project ? index.projectOpen : index.placeOpen, q.record);
    recentDone(
        index, listOr(project ? index.projectDone : index.placeDone, q.record), today,
        [](int) { return true; }, out);
  }
  return out;
}

// ---- order inside groups ----

void byRank(const PageIndex& index, std::vector<int>& ids) {
  // before is a total order (rank, then id), so the result does not depend on the input order.
  std::sort(ids.begin(), ids.end(), [&](int a, int b) { return index.before(a, b); });
}

// Newest `done` first, then by order key.
void byDoneDesc(const PageIndex& index, std::vector<int>& ids) {
  std::sort(ids.begin(), ids.end(), [&](int a, int b) {
    const auto& da = index.view(a).done.value_or("");
    const auto& db = index.view(b).done.value_or("");
    return da != db ? da > db : index.before(a, b);
  });
}

// Timed todos by time, then untimed ones; ties by order key. With `byWhen`
// the when decides first.
void byDay(const PageIndex& index, std::vector<int>& ids, bool byWhen) {
  std::sort(ids.begin(), ids.end(), [&](int a, int b) {
    if (byWhen) {
      const std::string& wa = index.whenAt(a);
      const std::string& wb = index.whenAt(b);
      if (wa != wb) return wa < wb;
    }
    const auto& ta = index.view(a).time;
    const auto& tb = index.view(b).time;
    if (ta.has_value() != tb.has_value()) return ta.has_value();
    if (ta && *ta != *tb) return *ta < *tb;
    return index.before(a, b);
  });
}

// Reorders a group by a field; todos without it last, ties in the group's
// own order.
void bySort(const PageIndex& index, std::vector<int>& ids, const std::string& sort, bool desc) {
  // Manual keeps the order the grouping gave.
  if (sort == "manual") return;
  std::vector<std::pair<std::optional<std::string>, int>> keyed;
  keyed.reserve(ids.size());
  for (int i : ids) {
    const TodoView& v = index.view(i);
    std::optional<std::string> key;
    if (sort == "title")
      key = documents::titleKey(v.text);
    else if (sort == "created" && v.record["created"].isString())
      key = v.record["created"].asString();
    else if (sort == "deadline")
      key = v.deadline;
    else if (sort == "when" && !index.whenAt(i).empty())
      key = index.whenAt(i);
    keyed.emplace_back(std::move(key), i);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    if (a.first.has_value() != b.first.has_value()) return a.first.has_value();
    if (!a.first) return false;
    return desc ? *a.first > *b.first : *a.first < *b.first;
  });
  // keyed has exactly ids.size() entries, one per id, so this writes every position back.
  for (std::size_t k = 0; k < ids.size(); ++k) ids[k] = keyed[k].second;
}

// ---- groupings ----

struct Draft {
  PageGroup group;
  std::vector<int> members;
};

PageGroup make(std::string key, std::string label, std::string drop) {
  PageGroup g;
  g.key = std::move(key);
  g.label = std::move(label);
  g.drop = std::move(drop);
  return g;
}

std::vector<Draft> groupNone(const PageIndex& index, std::vector<int> ids) {
  byRank(index, ids);
  return {{make("all", "All", "keep:all"), std::move(ids)}};
}

std::vector<Draft> groupCompleted(const PageIndex& index, const std::vector<int>& ids,
                                  const std::string& today) {
  // With std::greater the map walks days newest first, giving the Today, Yesterday, older order of
  // the groups.
  std::map<std::string, std::vector<int>, std::greater<>> byDayDesc;
  for (int i : ids) byDayDesc[index.doneDayAt(i)].push_back(i);
  std::string yesterday = addDays(today, -1).value_or("");
  // A group is marked older when its day falls before the 30 days ending today. For day D, oldest
  // is D minus 29. If addDays fails, oldest is empty and no group is older.
  std::string oldest = addDays(today, -29).value_or("");
  std::vector<Draft> out;
  for (auto& [day, list] : byDayDesc) {
    std::string label = day == today       ? "Today"
                        : day == yesterday ? "Yesterday"
                                           : weekdayDate(day, today).value_or(day);
    Draft d{make(day, label, "keep:" + day), std::move(list)};
    d.group.older = day < oldest;
    byDoneDesc(index, d.members);
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<Draft> groupStatus(const PageIndex& index, const std::vector<int>& ids) {
  std::vector<Draft> out = {{make("doing", "Doing", "status:doing"), {}},
                            {make("todo", "To do", "status:todo"), {}},
                            {make("waiting", "Waiting", "status:waiting"), {}},
                            {make("done", "Done", "done"), {}}};
  for (int i : ids) {
    std::string s = statusOf(index.view(i));
    std::size_t slot = s == "doing" ? 0 : s == "todo" ? 1 : s == "waiting" ? 2 : 3;
    out[slot].members.push_back(i);
  }
  // The three open columns go by order key. Done goes newest first.
  for (std::size_t k = 0; k < 3; ++k) byRank(index, out[k].members);
  byDoneDesc(index, out[3].members);
  out[3].group.collapsed = true;
  // For example, 3 done members give "3 · last 7 days".
  out[3].group.countText = std::to_string(out[3].members.size()) + " · last 7 days";
  return out;
}

std::vector<Draft> groupProject(const records::VaultState& state, const PageIndex& index,
                                const std::vector<int>& ids) {
  std::unordered_map<std::string, std::vector<int>> byContext;
  std::vector<int> none;
  // A project or place counts only if the record exists, has the expected type and is not
  // archived.
  auto live = [&](const std::optional<std::string>& id, std::string_view type) {
    if (!id) return false;
    const records::Record* r = state.getRecord(*id);
    return r && (*r)["type"].asString() == type && !archived(*r);
  };
  for (int i : ids) {
    const TodoView& v = index.view(i);
    auto project = projectOf(v);
    auto place = placeOf(v);
    if (live(project, "project"))
      byContext[*project].push_back(i);
    else if (live(place, "place"))
      byContext[*place].push_back(i);
    else
      none.push_back(i);
  }
  std::vector<Draft> out;
  auto add = [&](const records::Record* r, bool project) {
    const std::string& id = (*r)["id"].asString();
    auto it = byContext.find(id);
    if (it == byContext.end()) return;
    Draft d{make(id, (*r)["title"].asString(), project ? "project:" + id : "keep:" + id),
            std::move(it->second)};
    d.group.link = (project ? "#/todos/p/" : "#/todos/at/") + (*r)["slug"].asString();
    byRank(index, d.members);
    out.push_back(std::move(d));
  };
  // Project groups come first, in sortedProjects order, then place groups in title order.
  for (const records::Record* r : sortedProjects(state)) add(r, true);
  for (const records::Record* r : sortedPlaces(state)) add(r, false);
  byRank(index, none);
  out.push_back({make("noproject", "No project", "project:"), std::move(none)});
  return out;
}

std::vector<Draft> groupDay(const PageIndex& index, const std::vector<int>& ids,
                            const std::string& today) {
  // Days up to 14 ahead get their own group. If addDays fails, only today does.
  std::string last = addDays(today, 14).value_or(today);
  std::string tomorrow = addDays(today, 1).value_or("");
  Draft overdue{make("overdue", "Overdue", "keep:overdue"), {}};
  overdue.group.danger = true;
  // std::map keeps each set of groups in ascending key order, so days and months read oldest to
  // newest.
  std::map<std::string, std::vector<int>> pastDays, days, months;
  std::vector<int> nodate;
  for (int i : ids) {
    const std::string& when = index.whenAt(i);
    // For today D: no when goes to No date; a when before D goes to that day if done, else to
    // Overdue; D to D+14 gets a day group; anything later groups by its first 7 characters, the
    // month part.
    if (when.empty())
      nodate.push_back(i);
    else if (when < today)
      (index.view(i).done ? pastDays[when] : overdue.members).push_back(i);
    else if (when <= last)
      days[when].push_back(i);
    else
      months[when.substr(0, 7)].push_back(i);
  }
  std::vector<Draft> out;
  // Overdue mixes many days, so when decides first. Single-day groups skip it.
  byDay(index, overdue.members, true);
  out.push_back(std::move(overdue));
  for (auto& [day, list] : pastDays) {
    out.push_back(
        {make(day, weekdayDate(day, today).value_or(day), "keep:" + day), std::move(list)});
    byDay(index, out.back().members, false);
  }
  for (auto& [day, list] : days) {
    // Today and tomorrow get fixed keys. Every day group drops as "day:<day>", so a drop sets that
    // day.
    std::string key = day == today ? "today" : day == tomorrow ? "tomorrow" : day;
    std::string label = day == today      ? "Today"
                        : day == tomorrow ? "Tomorrow"
                                          : weekdayDate(day, today).value_or(day);
    out.push_back({make(key, label, "day:" + day), std::move(list)});
    byDay(index, out.back().members, false);
  }
  for (auto& [month, list] : months) {
    out.push_back(
        {make(month, monthLabel(month, today).value_or(month), "keep:" + month), std::move(list)});
    // A month group spans several days, so it sorts by when first.
    byDay(index, out.back().members, true);
  }
  byRank(index, nodate);
  out.push_back({make("nodate", "No date", "nodate"), std::move(nodate)});
  return out;
}

std::vector<Draft> board(const PageIndex& index, const std::vector<int>& ids) {
  // The board reuses the status grouping. Its slots are Doing, To do, Waiting, Done, and they are
  // reordered into columns with empty-state text.
  std::vector<Draft> status = groupStatus(index, ids);
  // Columns: To do, Doing, Waiting, Done.
  std::vector<Draft> out;
  out.push_back(std::move(status[1]));
  out.push_back(std::move(status[0]));
  out.push_back(std::move(status[2]));
  out.push_back(std::move(status[3]));
  out[0].group.empty = "Nothing to do";
  out[1].group.empty = "Nothing in progress";
  out[2].group.empty = "Nothing waiting";
  // The Done column shows no "last 7 days" note on the board.
  out[3].group.countText.reset();
  return out;
}

bool knownGrouping(std::string_view g) {
  return g == "project" || g == "day" || g == "status" || g == "none";
}
bool knownSort(std::string_view s) {
  return s == "manual" || s == "when" || s == "deadline" || s == "created" || s == "title";
}

Value idList(const std::vector<std::string>& ids) {
  json::Array a;
  a.reserve(ids.size());
  for (const auto& id : ids) a.emplace_back(id);
  return Value(std::move(a));
}

}  // namespace

// Archived unless the field is absent, null, or exactly false. For example, true or any string
// counts as archived.
bool archived(const Value& record) {
  const Value& a = record["archived"];
  return !a.isNull() && !(a.isBool() && !a.asBool());
}

// Any status other than Paused or Done, including none, sorts as Active (0).
int projectStatusOrder(const Value& project) {
  const std::string& s = project["status"].asString();
  return s == "Paused" ? 1 : s == "Done" ? 2 : 0;
}

// Projects that are not archived: Active, Paused, then Done, each by title.
std::vector<const records::Record*> sortedProjects(const records::VaultState& state) {
  // The key is (status order, title key). stable_sort keeps the recordsOfType order among equal
  // keys.
  std::vector<std::pair<std::pair<int, std::string>, const records::Record*>> keyed;
  for (const records::Record& r : records::recordsOfType(state, "project"))
    if (!archived(r))
      keyed.push_back({{projectStatusOrder(r), documents::titleKey(r["title"].asString())}, &r});
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const records::Record*> out;
  for (auto& k : keyed) out.push_back(k.second);
  return out;
}

std::vector<const records::Record*> sortedPlaces(const records::VaultState& state) {
  std::vector<std::pair<std::string, const records::Record*>> keyed;
  for (const records::Record& r : records::recordsOfType(state, "place"))
    if (!archived(r)) keyed.push_back({documents::titleKey(r["title"].asString()), &r});
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const records::Record*> out;
  for (auto& k : keyed) out.push_back(k.second);
  return out;
}

bool isPageView(std::string_view view) {
  return view == "all" || view == "today" || view == "upcoming" || view == "anytime" ||
         view == "done" || view == "project" || view == "place";
}

// Grouping used when the query names none. The done view always uses "completed" regardless.
std::string_view defaultGrouping(std::string_view view) {
  if (view == "today" || view == "upcoming") return "day";
  if (view == "done") return "completed";
  if (view == "project" || view == "place") return "status";
  return "project";
}

Result<std::vector<PageGroup>> todosPage(const records::VaultState& state, const PageQuery& query,
                                         PageCounts* counts) {
  if (!isPageView(query.view))
    return OpError::invalid("Unknown view " + query.view, std::string("view"));
  if (!query.grouping.empty() && !knownGrouping(query.grouping))
    return OpError::invalid("Unknown grouping " + query.grouping, std::string("group"));
  // Unlike grouping, an empty sort is rejected. Callers must pass one of the known sorts.
  if (!knownSort(query.sort))
    return OpError::invalid("Unknown sort " + query.sort, std::string("sort"));
  if (!isDay(query.today)) return OpError::invalid("Bad day", std::string("today"));
  PageQuery q = query;
  // Board mode is ignored for the done view.
  q.board = query.board && query.view != "done";
  if (query.view == "project" || query.view == "place") {
    // The route names a project or place by its slug; the id serves too.
    const records::Record* r = state.getRecord(query.record);
    if (!r || (*r)["type"].asString() != query.view) {
      r = nullptr;
      for (const records::Record& c : records::recordsOfType(state, query.view))
        if (c["slug"].asString() == query.record) r = &c;
    }
    if (!r)
      return OpError{ErrorCode::notFound,
                     query.view == "project" ? "Project not found" : "Place not found",
                     std::string("record"), std::nullopt};
    // The index keys project and place lists by id, so the slug is replaced by the id.
    q.record = (*r)["id"].asString();
  }
  const PageIndex& index = pageIndex(state);
  std::vector<int> ids = members(index, q);
  if (query.narrow) {
    // Only the view's own todos are tested, so a filter costs what the view shows.
    std::size_t total = 0;
    std::vector<int> kept;
    for (int i : ids) {
      int pass = query.narrow(index.view(i));
      if (pass >= 1) ++total;
      if (pass == 2) kept.push_back(i);
    }
    ids = std::move(kept);
    if (counts) *counts = {ids.size(), total};
  } else if (counts) {
    *counts = {ids.size(), ids.size()};
  }

  std::vector<Draft> drafts;
  // The done view is forced to completed even when a grouping is given.
  std::string grouping = query.view == "done"     ? "completed"
                         : query.grouping.empty() ? std::string(defaultGrouping(query.view))
                                                  : query.grouping;
  // A board ignores the grouping and always gives the four status columns.
  if (q.board)
    drafts = board(index, ids);
  else if (grouping == "completed")
    drafts = groupCompleted(index, ids, q.today);
  else if (grouping == "status")
    drafts = groupStatus(index, ids);
  else if (grouping == "project")
    drafts = groupProject(state, index, ids);
  else if (grouping == "day")
    drafts = groupDay(index, ids, q.today);
  else
    drafts = groupNone(index, std::move(ids));

  std::vector<PageGroup> out;
  for (Draft& d : drafts) {
    // Empty groups are left out, except board columns, which stay to show their empty text.
    if (d.members.empty() && !q.board) continue;
    // The requested sort runs inside each group after the grouping's own order, which breaks ties.
    bySort(index, d.members, q.sort, q.desc);
    d.group.ids.reserve(d.members.size());
    for (int i : d.members) d.group.ids.push_back(index.view(i).id);
    out.push_back(std::move(d.group));
  }
  return out;
}

Value pageGroupToJson(const PageGroup& g) {
  // count is the number of ids. The optional flags and texts are written only when set.
  json::Members m{{"key", g.key},
                  {"label", g.label},
                  {"ids", idList(g.ids)},
                  {"drop", g.drop},
                  {"count", static_cast<std::int64_t>(g.ids.size())}};
  if (g.countText) m.emplace_back("countText", *g.countText);
  if (g.danger) m.emplace_back("danger", true);
  if (g.collapsed) m.emplace_back("collapsed", true);
  if (g.older) m.emplace_back("older", true);
  if (g.link) m.emplace_back("link", *g.link);
  if (g.empty) m.emplace_back("empty", *g.empty);
  return Value(std::move(m));
}

Value todosNav(const records::VaultState& state, std::string_view today) {
  const PageIndex& index = pageIndex(state);
  std::size_t upTo = whenUpTo(index, today);
  auto overdueIn = [&](const std::vector<int>& ids) {
    return std::any_of(ids.begin(), ids.end(), [&](int i) {
      const std::string& w = index.whenAt(i);
      return !w.empty() && w < today;
    });
  };
  bool anyOverdue = !index.openByWhen.empty() && index.whenAt(index.openByWhen[0]) < today;
  // A missing count, as for Done, leaves the field out. overdue is always written.
  auto view = [](std::string_view key, std::string_view label, std::string_view icon,
                 std::string_view route, std::optional<std::size_t> count, bool overdue) {
    json::Members m{{"key", key}, {"label", label}, {"icon", icon}, {"route", route}};
    if (count) m.emplace_back("count", static_cast<std::int64_t>(*count));
    m.emplace_back("overdue", overdue);
    return Value(std::move(m));
  };
  json::Array views{
      view("all", "All", "list-todo", "#/todos", index.open.size(), anyOverdue),
      view("today", "Today", "sun", "#/todos/today", upTo, anyOverdue),
      view("upcoming", "Upcoming", "calendar", "#/todos/upcoming", index.openByWhen.size() - upTo,
           false),
      view("anytime", "Anytime", "circle-dashed", "#/todos/anytime", index.anytime.size(), false),
      view("done", "Done", "check", "#/todos/done", std::nullopt, false)};
  auto entry = [&](const records::Record& r, bool project) {
    const std::string& id = r["id"].asString();
    const std::vector<int>& open = listOr(project ? index.projectOpen : index.placeOpen, id);
    json::Members m{{"id", id},
                    {"key", (project ? "p:" : "at:") + id},
                    {"title", r["title"]},
                    {"slug", r["slug"]},
                    {"color", colourOf(r)},
                    {"route", (project ? "#/todos/p/" : "#/todos/at/") + r["slug"].asString()}};
    if (project)
      m.emplace_back("status", r["status"].isString() ? r["status"].asString() : "Active");
    m.emplace_back("count", static_cast<std::int64_t>(open.size()));
    m.emplace_back("overdue", overdueIn(open));
    return Value(std::move(m));
  };
  json::Array active, paused, done, places;
  // Projects are split by status order. Each bucket keeps the title order from sortedProjects.
  for (const records::Record* r : sortedProjects(state)) {
    int order = projectStatusOrder(*r);
    (order == 0 ? active : order == 1 ? paused : done).push_back(entry(*r, true));
  }
  for (const records::Record* r : sortedPlaces(state)) places.push_back(entry(*r, false));
  // The shape is views, then projects split into active, paused and done, then places.
  return Value::object({{"views", Value(std::move(views))},
                        {"projects", Value::object({{"active", Value(std::move(active))},
                                                    {"paused", Value(std::move(paused))},
                                                    {"done", Value(std::move(done))}})},
                        {"places", Value(std::move(places))}});
}

}  // namespace folian::time
