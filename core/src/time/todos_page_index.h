// The per-state index of the Todos page: the todo views split by what the
// views ask for (open, by when, without a date, done, by project, by place),
// each list already in the order the page reads it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folian/records/state.h"
#include "folian/time/todos.h"

namespace folian::time {

struct PageIndex {
  const std::vector<TodoView>* views = nullptr;
  std::vector<std::string> rank;     // rankOf, per view
  std::vector<std::string> when;     // the day, else the deadline, else ""
  std::vector<std::string> doneDay;  // the day of `done`, else ""
  std::vector<int> open;             // open todos, by order key
  std::vector<int> openByWhen;       // open todos with a when, by when then order key
  std::vector<int> anytime;          // open todos with neither day nor deadline, by order key
  std::vector<int> done;             // done todos, newest first, then by order key
  std::unordered_map<std::string, std::vector<int>> projectOpen, placeOpen;  // by order key
  std::unordered_map<std::string, std::vector<int>> projectDone, placeDone;  // newest first
  std::unordered_map<std::string, int> byId;                                  // todos not archived

  const TodoView& view(int i) const { return (*views)[static_cast<std::size_t>(i)]; }
  bool before(int a, int b) const;  // by order key, then id
};

// Whether a record is archived (`archived` set to a moment).
bool archived(const json::Value& record);
// "Active" (also for none) 0, "Paused" 1, "Done" 2.
int projectStatusOrder(const json::Value& project);
// Projects that are not archived: Active, Paused, then Done, each by title
// in the Slovenian alphabet.
std::vector<const records::Record*> sortedProjects(const records::VaultState& state);
// Places that are not archived, by title.
std::vector<const records::Record*> sortedPlaces(const records::VaultState& state);

// Built on the first request for a state and shared by every later one.
const PageIndex& pageIndex(const records::VaultState& state);

// The open todos of the index whose when is on or before `day` ([0, n)).
std::size_t whenUpTo(const PageIndex& index, std::string_view day);

}  // namespace folian::time
