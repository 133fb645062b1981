// Computing a Todos view in a vault of 20,000 todos against the same view in
// a vault of 1,000, when both show the same rows: the page index, built
// once per state, makes a view cost what it shows rather than the vault's
// size; so does the list of a record's page. Ticking a todo and computing
// the view again costs what changed.
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "folian/api.h"
#include "folian/json.h"
#include "folian/records/document.h"
#include "folian/time/todos_page.h"
#include "ratio_reporter.h"
#include "vault_text.h"

namespace {

namespace records = folian::records;
namespace time = folian::time;

constexpr int kShown = 50;

// `count` records: the project and count − 1 todos. Todo i is "item:t<i>". The first 50 are due
// today or overdue; the next 50 belong to the project "Roof" with days far ahead; of the rest, half
// have days after today and half no date at all.
std::string todosVault(int count) {
  std::string recs =
      R"({"id":"project:roof","type":"project","slug":"roof","aliases":[],"archived":null,"created":"2026-01-01T00:00:00","createdBy":"manual","updated":"2026-01-01T00:00:00","updatedBy":"manual","title":"Roof","folder":"folder:wiki-projects","tag":"roof","status":"Active"})";
  for (int i = 0; i + 1 < count; ++i) {
    std::string n = std::to_string(i);
    std::string task = R"({"status":"todo","done":null)";
    std::string links;
    if (i < kShown) {
      task += R"(,"day":"2026-03-0)" + std::to_string(1 + i % 5) + "\"";
    } else if (i < 2 * kShown) {
      task += R"(,"day":"2027-01-15")";
      links = R"(,"links":{"project":"project:roof"})";
    } else if (i % 2 == 0) {
      task += R"(,"day":"2026-0)" + std::to_string(4 + i % 6) + "-" + std::to_string(10 + i % 19) +
              "\"";
    }
    task += "}";
    recs +=
        R"(,{"id":"item:t)" + n + R"(","type":"item","slug":"t)" + n +
        R"(","title":"Todo number )" + n +
        R"(","aliases":[],"archived":null,"created":"2026-01-01T00:00:00","createdBy":"manual",)"
        R"("updated":"2026-01-01T00:00:00","updatedBy":"manual","task":)" +
        task + links + "}";
  }
  return R"({"version":2,"recs":[)" + recs +
         R"(],"bodies":[],"activity":[],"meta":{"schemaVersion":4,"seedVersion":0,"rev":1,"origin":"baseline","writes":0},"prefs":{}})";
}

const records::LoadedVault& vault(int count) {
  static std::map<int, std::unique_ptr<records::LoadedVault>> vaults;
  auto& v = vaults[count];
  if (!v) v = std::make_unique<records::LoadedVault>(folian::bench::loadVault(todosVault(count)));
  return *v;
}

// Each iteration computes the view's groups on one state; its index is
// built before the timing starts, as the first view of a state builds it.
void runView(benchmark::State& state, const char* view, const char* record) {
  const records::LoadedVault& v = vault(static_cast<int>(state.range(0)));
  time::PageQuery q;
  q.view = view;
  q.record = record;
  q.today = "2026-03-05";
  auto warm = time::todosPage(*v.state, q);
  std::size_t shown = 0;
  if (warm)
    for (const auto& g : *warm) shown += g.ids.size();
  if (shown != kShown) {
    state.SkipWithError("the view does not show the expected rows");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(time::todosPage(*v.state, q));
}

void BM_TodayView(benchmark::State& state) { runView(state, "today", ""); }
BENCHMARK(BM_TodayView)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_ProjectView(benchmark::State& state) { runView(state, "project", "project:roof"); }
BENCHMARK(BM_ProjectView)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The "Todos" section of the project's page: the todos naming the project,
// read from the index's list for that record.
void BM_RelatedTodos(benchmark::State& state) {
  const records::LoadedVault& v = vault(static_cast<int>(state.range(0)));
  auto warm = time::relatedTodos(*v.state, "project:roof");
  if (!warm || warm->ids.size() != kShown) {
    state.SkipWithError("the section does not list the expected todos");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(time::relatedTodos(*v.state, "project:roof"));
}
BENCHMARK(BM_RelatedTodos)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Each iteration ticks or unticks one todo shown in Today and computes the
// view on the new state: its index follows the one todo from the last
// state's instead of being built again (taking the last index's lists over
// once its state is gone), so the long list costs about what the short one
// does.
void BM_TickThenToday(benchmark::State& state) {
  const records::LoadedVault& v = vault(static_cast<int>(state.range(0)));
  time::PageQuery q;
  q.view = "today";
  q.today = "2026-03-05";
  records::StatePtr s = v.state;
  benchmark::DoNotOptimize(time::todosPage(*s, q));
  const folian::json::Value open = *s->getRecord("item:t0");
  const folian::json::Value done = folian::json::withMember(
      open, "task",
      folian::json::withMember(folian::json::withMember(open["task"], "status", "done"), "done",
                               "2026-03-05T10:00:00"));
  bool ticked = false;
  for (auto _ : state) {
    ticked = !ticked;
    s = records::applyChanges(
        s, {{records::Change::Kind::rec, "item:t0", ticked ? open : done, ticked ? done : open}});
    benchmark::DoNotOptimize(time::todosPage(*s, q));
  }
}
BENCHMARK(BM_TickThenToday)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Each iteration answers the Today view narrowed by a filter and a search
// through the command boundary, as the page asks for it: only the view's own
// todos are tested, so the long list costs about what the short one does.
void BM_FilteredToday(benchmark::State& state) {
  folian::api::Session session;
  session.call(R"({"cmd":"doc.load","doc":)" + todosVault(static_cast<int>(state.range(0))) + "}");
  const std::string request =
      R"({"cmd":"todos.page","view":"today","today":"2026-03-05","f":"day:..2026-03-03;-status:waiting","search":"todo"})";
  auto warm = folian::json::parse(session.call(request));
  // Days 1 to 3 of the five Today's todos are spread over.
  if (!warm || (*warm)["matched"].asNumber() != kShown * 3 / 5) {
    state.SkipWithError("the filter does not keep the expected rows");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(session.call(request));
}
BENCHMARK(BM_FilteredToday)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return folian::bench::runWithGoals(argc, argv,
                                     {{"BM_TodayView/20000", "BM_TodayView/1000", 1.5},
                                      {"BM_ProjectView/20000", "BM_ProjectView/1000", 1.5},
                                      {"BM_RelatedTodos/20000", "BM_RelatedTodos/1000", 1.5},
                                      {"BM_TickThenToday/20000", "BM_TickThenToday/1000", 2},
                                      {"BM_FilteredToday/20000", "BM_FilteredToday/1000", 1.5}});
}
