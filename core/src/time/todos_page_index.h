// The per-state index of the Todos page: the todo views split by what the
// views ask for (open, by when, without a date, done, by project, by place),
// each list already in the order the page reads it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folian/records/persistent.h"
#include "folian/records/state.h"
#include "folian/time/todos.h"

namespace folian::time {

struct PageIndex {
  // One todo's view with the keys the lists sort by. Slots live in a store
  // that only grows, shared by the indexes of successive states, so an
  // unchanged todo keeps its slot and a followed index copies pointers only.
  struct Slot {
    TodoView view;
    std::string rank;     // rankOf
    std::string when;     // the day, else the deadline, else ""
    std::string doneDay;  // the day of `done`, else ""
  };
  struct Store;
  std::shared_ptr<Store> store;
  std::vector<const Slot*> slots;  // null: a todo changed or deleted since
  std::size_t holes = 0;           // the null slots
  std::vector<int> open;           // open todos, by order key
  std::vector<int> openByWhen;     // open todos with a when, by when then order key
  std::vector<int> anytime;        // open todos with neither day nor deadline, by order key
  std::vector<int> done;           // done todos, newest first, then by order key
  std::unordered_map<std::string, std::vector<int>> projectOpen, placeOpen;  // by order key
  std::unordered_map<std::string, std::vector<int>> projectDone, placeDone;  // newest first
  // By record: the todos whose project, context, about or people name it,
  // open and done alike, by order key (a record's page lists them).
  std::unordered_map<std::string, std::vector<int>> related;
  // Every todo's slot, archived ones too; shared with the indexes that
  // follow this one and changed only where they differ.
  records::PersistentMap<int> byId;

  const Slot& slot(int i) const { return *slots[static_cast<std::size_t>(i)]; }
  const TodoView& view(int i) const { return slot(i).view; }
  const std::string& whenAt(int i) const { return slot(i).when; }
  const std::string& doneDayAt(int i) const { return slot(i).doneDay; }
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
// When the state was derived by a few changed records from the state of the
// last index built, that index is followed instead: the changed todos are
// taken out of its lists and put back in their new places.
const PageIndex& pageIndex(const records::VaultState& state);
// Lets go of the index kept for following the next state, so that no todo
// stays in memory once the vault is closed.
void forgetLastPageIndex();
// The index built from every todo of the state, never followed from another.
PageIndex buildPageIndex(const records::VaultState& state);

// The open todos of the index whose when is on or before `day` ([0, n)).
std::size_t whenUpTo(const PageIndex& index, std::string_view day);

}  // namespace folian::time
