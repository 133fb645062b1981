// Ticking off a repeating todo: one todo.toggle (which completes the todo and
// creates its next occurrence) plus writing the whole document, against
// writing the document from scratch, in a vault of 20,000 todos.
#include <cstdio>
#include <memory>
#include <string>

#include "folian/engine/engine.h"
#include "folian/json.h"
#include "folian/records/document.h"
#include "ratio_reporter.h"

namespace {

using folian::json::Value;
namespace records = folian::records;
namespace engine = folian::engine;

constexpr int kTodos = 20000;

// Todo i is "item:t<i>": every one repeats, a third of them with a time,
// a fifth with a relative reminder, spread over the spring's days.
std::string todosVault() {
  std::string recs = R"({"id":"folder:inbox","type":"folder","slug":"inbox","title":"Vault","aliases":[],)"
                     R"("archived":null,"created":"2026-01-01T00:00:00","createdBy":"manual",)"
                     R"("updated":"2026-01-01T00:00:00","updatedBy":"manual","tree":"notes","parent":null,)"
                     R"("dir":"inbox","role":"inbox","locked":true})";
  static const char* kRepeats[] = {"daily", "weekly", "monthly", "yearly"};
  for (int i = 0; i < kTodos; ++i) {
    std::string n = std::to_string(i);
    std::string day = "2026-0" + std::to_string(3 + i % 6) + "-" + (i % 28 < 9 ? "0" : "") + std::to_string(1 + i % 28);
    recs += R"(,{"id":"item:t)" + n + R"(","type":"item","slug":"t)" + n + R"(","title":"Todo number )" + n +
            R"(","aliases":[],"archived":null,"created":"2026-01-01T00:00:00","createdBy":"tamsel@mac",)"
            R"("updated":"2026-01-01T00:00:00","updatedBy":"tamsel@mac","task":{"status":"todo","done":null,)";
    if (i % 3 == 0) {
      recs += R"("duration":30,"repeat":")" + std::string(kRepeats[i % 4]) + R"("},"time":{"start":")" + day +
              R"(T09:00:00","end":")" + day + R"(T09:30:00","allDay":false,"source":"orvo"})";
    } else {
      recs += R"("day":")" + day + R"(","repeat":")" + std::string(kRepeats[i % 4]) + R"("})";
    }
    if (i % 5 == 0) recs += R"(,"reminders":[{"offset":-60,"key":"r1"}])";
    recs += "}";
  }
  return R"({"version":2,"recs":[)" + recs +
         R"(],"bodies":[],"activity":[],"meta":{"schemaVersion":4,"seedVersion":0,"rev":1,"origin":"baseline","writes":0},"prefs":{}})";
}

const std::string& vault() {
  static const std::string text = todosVault();
  return text;
}

records::LoadedVault load() {
  auto doc = folian::json::parse(vault());
  auto loaded = records::loadDocument(*doc);
  if (!loaded) {
    std::fprintf(stderr, "load failed: %s\n", loaded.error().message.c_str());
    std::abort();
  }
  return *loaded;
}

void BM_WriteFromScratch(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto v = std::make_unique<records::LoadedVault>(load());
    state.ResumeTiming();
    benchmark::DoNotOptimize(records::writeDocument(*v->state, v->rest).size());
    state.PauseTiming();
    v.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WriteFromScratch)->Unit(benchmark::kMillisecond);

// Each iteration completes the next todo in turn, which makes its next
// occurrence, then writes the document.
void BM_TogglePlusWrite(benchmark::State& state) {
  records::LoadedVault v = load();
  records::writeDocument(*v.state, v.rest);  // every record's text is cached once
  records::StatePtr current = v.state;
  int n = 0;
  for (auto _ : state) {
    std::string i = std::to_string(n % kTodos);
    engine::OpCall call{"tx" + std::to_string(n), "todo.toggle",
                        Value::object({{"id", "item:t" + i}, {"nextId", "item:next" + std::to_string(n)}}),
                        "2026-03-05T10:00:00", engine::Actor{}};
    ++n;
    engine::Env env{call.at, call.actor, nullptr};
    auto done = engine::execOp(engine::defaultRegistry(), current, call, env);
    if (!done || done->result.changes.size() != 2) {
      state.SkipWithError(done ? "no next occurrence was made" : done.error().message.c_str());
      break;
    }
    current = done->state;
    benchmark::DoNotOptimize(records::writeDocument(*current, v.rest).size());
  }
}
BENCHMARK(BM_TogglePlusWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::printf("Generated vault: %d todos, %zu bytes\n", kTodos, vault().size());
  return folian::bench::runWithGoals(argc, argv, {{"BM_TogglePlusWrite", "BM_WriteFromScratch", 0.1}});
}
