// The Todos page's per-state index.
#include "time/todos_page_index.h"

#include <algorithm>

namespace folian::time {

bool PageIndex::before(int a, int b) const {
  const std::string& ra = rank[static_cast<std::size_t>(a)];
  const std::string& rb = rank[static_cast<std::size_t>(b)];
  return ra != rb ? ra < rb : view(a).id < view(b).id;
}

const PageIndex& pageIndex(const records::VaultState& state) {
  return state.memo<PageIndex>("todos.page.index", [&] {
    PageIndex x;
    x.views = &allTodoViews(state);
    std::size_t n = x.views->size();
    x.rank.reserve(n);
    x.when.reserve(n);
    x.doneDay.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
      const TodoView& v = (*x.views)[k];
      int i = static_cast<int>(k);
      x.rank.push_back(rankOf(v));
      x.when.push_back(v.day ? *v.day : v.deadline ? *v.deadline : "");
      x.doneDay.push_back(v.done ? v.done->substr(0, 10) : "");
      if (archived(v.record)) continue;
      x.byId.emplace(v.id, i);
      auto project = projectOf(v);
      auto place = placeOf(v);
      if (v.done) {
        x.done.push_back(i);
        if (project) x.projectDone[*project].push_back(i);
        if (place) x.placeDone[*place].push_back(i);
        continue;
      }
      x.open.push_back(i);
      if (x.when.back().empty()) x.anytime.push_back(i);
      else x.openByWhen.push_back(i);
      if (project) x.projectOpen[*project].push_back(i);
      if (place) x.placeOpen[*place].push_back(i);
    }
    auto byRank = [&](std::vector<int>& ids) {
      std::sort(ids.begin(), ids.end(), [&](int a, int b) { return x.before(a, b); });
    };
    auto byDoneDesc = [&](std::vector<int>& ids) {
      std::sort(ids.begin(), ids.end(), [&](int a, int b) {
        const std::string& da = *x.view(a).done;
        const std::string& db = *x.view(b).done;
        return da != db ? da > db : x.before(a, b);
      });
    };
    byRank(x.open);
    byRank(x.anytime);
    std::sort(x.openByWhen.begin(), x.openByWhen.end(), [&](int a, int b) {
      const std::string& wa = x.when[static_cast<std::size_t>(a)];
      const std::string& wb = x.when[static_cast<std::size_t>(b)];
      return wa != wb ? wa < wb : x.before(a, b);
    });
    byDoneDesc(x.done);
    for (auto& [key, ids] : x.projectOpen) byRank(ids);
    for (auto& [key, ids] : x.placeOpen) byRank(ids);
    for (auto& [key, ids] : x.projectDone) byDoneDesc(ids);
    for (auto& [key, ids] : x.placeDone) byDoneDesc(ids);
    return x;
  });
}

std::size_t whenUpTo(const PageIndex& index, std::string_view day) {
  auto it = std::upper_bound(index.openByWhen.begin(), index.openByWhen.end(), day, [&](std::string_view d, int i) {
    return d < index.when[static_cast<std::size_t>(i)];
  });
  return static_cast<std::size_t>(it - index.openByWhen.begin());
}

}  // namespace folian::time
