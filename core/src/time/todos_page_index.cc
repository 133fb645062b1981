// The Todos page's per-state index, built from every todo or followed from
// the index of an earlier state through the few todos that changed.
#include "time/todos_page_index.h"

#include <algorithm>
#include <deque>
#include <version>
#if !defined(_LIBCPP_HAS_NO_THREADS)
#include <mutex>
#endif

#include "folian/records/indexes.h"
#include "folian/records/model.h"

namespace folian::time {

// The WebAssembly build has no threads (and no <mutex>); there one caller at
// a time is all there is, so the lock is nothing.
#if defined(_LIBCPP_HAS_NO_THREADS)
struct IndexLock {
  void lock() {}
  void unlock() {}
};
#else
using IndexLock = std::mutex;
#endif

class IndexGuard {
 public:
  explicit IndexGuard(IndexLock& lock) : lock_(lock) { lock_.lock(); }
  ~IndexGuard() { lock_.unlock(); }
  IndexGuard(const IndexGuard&) = delete;
  IndexGuard& operator=(const IndexGuard&) = delete;

 private:
  IndexLock& lock_;
};

// Indexes that followed the same one may add slots at once; a deque keeps
// every slot where it is while more are added.
struct PageIndex::Store {
  IndexLock lock;
  std::deque<Slot> slots;
  const Slot* add(Slot slot) {
    IndexGuard guard(lock);
    return &slots.emplace_back(std::move(slot));
  }
};

namespace {

PageIndex::Slot makeSlot(const records::Record& record) {
  PageIndex::Slot slot;
  slot.view = toView(record);
  const TodoView& v = slot.view;
  slot.rank = rankOf(v);
  slot.when = v.day ? *v.day : v.deadline ? *v.deadline : "";
  slot.doneDay = v.done ? v.done->substr(0, 10) : "";
  return slot;
}

// The orders of the lists: by order key; by when, then order key; newest
// done first, then order key. Each is total (ids are unique), so a todo put
// back into a sorted list lands where a fresh sort would place it.
struct Orders {
  const PageIndex& x;
  bool operator()(int a, int b) const { return x.before(a, b); }
  bool byWhen(int a, int b) const {
    const std::string& wa = x.whenAt(a);
    const std::string& wb = x.whenAt(b);
    return wa != wb ? wa < wb : x.before(a, b);
  }
  bool byDoneDesc(int a, int b) const {
    const std::string& da = *x.view(a).done;
    const std::string& db = *x.view(b).done;
    return da != db ? da > db : x.before(a, b);
  }
};

// Calls `f(list, order)` for each list the todo in slot `i` belongs to, with
// the order that list keeps (0 order key, 1 when, 2 newest done).
template <typename F>
void forEachList(PageIndex& x, int i, F&& f) {
  const TodoView& v = x.view(i);
  if (archived(v.record)) return;
  auto project = projectOf(v);
  auto place = placeOf(v);
  // The records it relates to, each once; the strings live in the slot.
  std::vector<const std::string*> records;
  auto relate = [&](const std::string& id) {
    if (std::none_of(records.begin(), records.end(), [&](const std::string* r) { return *r == id; }))
      records.push_back(&id);
  };
  for (const auto* id : {&v.project, &v.context, &v.about})
    if (*id) relate(**id);
  for (const std::string& person : v.people) relate(person);
  for (const std::string* r : records) f(x.related[*r], 0);
  if (v.done) {
    f(x.done, 2);
    if (project) f(x.projectDone[*project], 2);
    if (place) f(x.placeDone[*place], 2);
    return;
  }
  f(x.open, 0);
  f(x.whenAt(i).empty() ? x.anytime : x.openByWhen, x.whenAt(i).empty() ? 0 : 1);
  if (project) f(x.projectOpen[*project], 0);
  if (place) f(x.placeOpen[*place], 0);
}

void sortList(const PageIndex& x, std::vector<int>& ids, int order) {
  Orders o{x};
  if (order == 1)
    std::sort(ids.begin(), ids.end(), [&](int a, int b) { return o.byWhen(a, b); });
  else if (order == 2)
    std::sort(ids.begin(), ids.end(), [&](int a, int b) { return o.byDoneDesc(a, b); });
  else
    std::sort(ids.begin(), ids.end(), o);
}

void insertSorted(const PageIndex& x, std::vector<int>& ids, int i, int order) {
  Orders o{x};
  auto at = order == 1   ? std::lower_bound(ids.begin(), ids.end(), i,
                                            [&](int a, int b) { return o.byWhen(a, b); })
            : order == 2 ? std::lower_bound(ids.begin(), ids.end(), i,
                                            [&](int a, int b) { return o.byDoneDesc(a, b); })
                         : std::lower_bound(ids.begin(), ids.end(), i, o);
  ids.insert(at, i);
}

// Takes the todo in slot `i` out of every list it is in; a project or place
// left without todos is dropped, as a fresh build would not list it.
void takeOut(PageIndex& x, int i) {
  auto dropEmpty = [](std::unordered_map<std::string, std::vector<int>>& lists) {
    for (auto it = lists.begin(); it != lists.end();)
      it = it->second.empty() ? lists.erase(it) : std::next(it);
  };
  forEachList(x, i,
              [&](std::vector<int>& ids, int) { ids.erase(std::find(ids.begin(), ids.end(), i)); });
  for (auto* lists : {&x.projectOpen, &x.placeOpen, &x.projectDone, &x.placeDone, &x.related})
    dropEmpty(*lists);
}

// Follows `from` to `state` through the records named in `changed`.
PageIndex follow(const records::VaultState& state, PageIndex x,
                 const std::vector<std::string>& changed) {
  for (const std::string& id : changed) {
    if (const int* known = x.byId.find(id)) {
      int i = *known;
      takeOut(x, i);
      x.slots[static_cast<std::size_t>(i)] = nullptr;
      ++x.holes;
      x.byId = x.byId.erase(id);
    }
    const records::Record* r = state.getRecord(id);
    if (!r || (*r)["type"].asString() != "item" || !records::hasFacet(*r, "task")) continue;
    int i = static_cast<int>(x.slots.size());
    x.slots.push_back(x.store->add(makeSlot(*r)));
    x.byId = x.byId.set(id, i);
    forEachList(x, i, [&](std::vector<int>& ids, int order) { insertSorted(x, ids, i, order); });
  }
  return x;
}

// The last index built or followed, for the state with this serial: the one
// the next state is most likely derived from. Once that state is gone the
// index is held here only, and the next one takes its lists over instead of
// copying them.
struct Last {
  IndexLock lock;
  std::uint64_t serial = 0;
  std::shared_ptr<PageIndex> index;
};
Last& last() {
  static Last l;
  return l;
}

}  // namespace

bool PageIndex::before(int a, int b) const {
  const std::string& ra = slot(a).rank;
  const std::string& rb = slot(b).rank;
  return ra != rb ? ra < rb : view(a).id < view(b).id;
}

PageIndex buildPageIndex(const records::VaultState& state) {
  PageIndex x;
  x.store = std::make_shared<PageIndex::Store>();
  const std::vector<records::Record>& todos = records::recordsWithFacet(state, "task");
  x.slots.reserve(todos.size());
  records::PersistentMap<int>::Base byId;
  for (const records::Record& r : todos) {
    int i = static_cast<int>(x.slots.size());
    x.slots.push_back(x.store->add(makeSlot(r)));
    byId.emplace(x.view(i).id, i);
    forEachList(x, i, [&](std::vector<int>& ids, int) { ids.push_back(i); });
  }
  x.byId = records::PersistentMap<int>(std::move(byId));
  sortList(x, x.open, 0);
  sortList(x, x.anytime, 0);
  sortList(x, x.openByWhen, 1);
  sortList(x, x.done, 2);
  for (auto& [key, ids] : x.projectOpen) sortList(x, ids, 0);
  for (auto& [key, ids] : x.placeOpen) sortList(x, ids, 0);
  for (auto& [key, ids] : x.projectDone) sortList(x, ids, 2);
  for (auto& [key, ids] : x.placeDone) sortList(x, ids, 2);
  for (auto& [key, ids] : x.related) sortList(x, ids, 0);
  return x;
}

const PageIndex& pageIndex(const records::VaultState& state) {
  using Shared = std::shared_ptr<const PageIndex>;
  return *state.memo<Shared>("todos.page.index", [&] {
    Last& l = last();
    std::shared_ptr<PageIndex> before;
    const std::vector<std::string>* changed = nullptr;
    {
      IndexGuard guard(l.lock);
      for (const records::VaultState::Origin& o : state.origins())
        if (o.serial == l.serial && l.index) {
          before = std::move(l.index);
          changed = o.changed.get();
          break;
        }
    }
    std::shared_ptr<PageIndex> made;
    // Every changed todo leaves a hole behind; past a quarter of the slots
    // (and a few dozen) a fresh build is both smaller and cheaper to read.
    if (before &&
        before->holes + changed->size() <= std::max<std::size_t>(64, before->slots.size() / 4)) {
      bool alone = before.use_count() == 1;  // no state's cache holds it any more
      made = std::make_shared<PageIndex>(
          follow(state, alone ? std::move(*before) : PageIndex(*before), *changed));
    } else {
      made = std::make_shared<PageIndex>(buildPageIndex(state));
    }
    IndexGuard guard(l.lock);
    l.serial = state.serial();
    l.index = made;
    return Shared(made);
  });
}

void forgetLastPageIndex() {
  Last& l = last();
  IndexGuard guard(l.lock);
  l.serial = 0;
  l.index.reset();
}

std::size_t whenUpTo(const PageIndex& index, std::string_view day) {
  auto it = std::upper_bound(index.openByWhen.begin(), index.openByWhen.end(), day,
                             [&](std::string_view d, int i) { return d < index.whenAt(i); });
  return static_cast<std::size_t>(it - index.openByWhen.begin());
}

}  // namespace folian::time
