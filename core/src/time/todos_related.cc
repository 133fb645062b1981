// The todos of a record's page: every todo that names the record, read from
// the page index's list for that record rather than from every todo.
#include <algorithm>

#include "folian/documents/folders.h"
#include "folian/records/lookup.h"
#include "folian/time/todos_page.h"
#include "time/todos_page_index.h"

namespace folian::time {
namespace {

using json::Value;

// Days and times compare as text; a missing one sorts after every present one.
bool missingLast(const std::optional<std::string>& a, const std::optional<std::string>& b, bool& tie) {
  tie = a == b;
  if (tie) return false;
  if (!a || !b) return a.has_value();
  return *a < *b;
}

bool byDayThenTime(const TodoView& a, const TodoView& b) {
  bool tie = false;
  bool less = missingLast(a.day, b.day, tie);
  if (!tie) return less;
  return missingLast(a.time, b.time, tie);
}

std::string displayTitle(const records::Record& record) {
  std::string title = documents::pageTitle(record);
  return title.empty() ? records::titleOf(&record) : title;
}

}  // namespace

Result<RelatedTodos> relatedTodos(const records::VaultState& state, std::string_view record) {
  const records::Record* r = state.getRecord(record);
  if (!r) return OpError{ErrorCode::notFound, "Record not found", std::string("record"), std::nullopt};
  const std::string id = (*r)["id"].asString();
  const std::string type = (*r)["type"].asString();

  const PageIndex& index = pageIndex(state);
  std::vector<int> open, done;
  auto it = index.related.find(id);
  if (it != index.related.end())
    for (int i : it->second) (index.view(i).done ? done : open).push_back(i);
  // The lists come by order key; a stable sort keeps it among equal days and times.
  auto order = [&](std::vector<int>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [&](int a, int b) { return byDayThenTime(index.view(a), index.view(b)); });
  };
  order(open);
  order(done);

  RelatedTodos out;
  out.open = open.size();
  out.ids.reserve(open.size() + done.size());
  for (const auto* list : {&open, &done})
    for (int i : *list) out.ids.push_back(index.view(i).id);

  if (type == "person")
    out.defaults = Value::object({{"people", Value(json::Array{Value(id)})}});
  else if (type == "project" || type == "place")
    out.defaults = Value::object({{"context", Value(id)}});
  else
    out.defaults = Value::object({{"about", Value(id)}});

  std::string title = displayTitle(*r);
  out.placeholder = "Add todo for " + title + (title.ends_with('.') ? "" : "…");
  if (type == "project" || type == "place")
    out.view = (type == "project" ? "#/todos/p/" : "#/todos/at/") + (*r)["slug"].asString();
  return out;
}

}  // namespace folian::time
