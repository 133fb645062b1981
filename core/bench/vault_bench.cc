// The vault state at size: loading a generated vault of 20,000 records and
// 2,000 bodies (18.2 MB) against a bare DOM parse of the same bytes; a
// one-record operation plus writing the document against writing it from
// scratch; the operation alone at 20,000 records against 1,000; doc.get with
// the C library's allocator as it comes against large blocks kept unmapped;
// and the state's memory against the document's size.
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "folian/api.h"
#include "folian/engine/engine.h"
#include "folian/json.h"
#include "folian/records/document.h"
#include "generated_vault.h"
#include "ratio_reporter.h"

namespace {

using folian::bench::generateVault;
using folian::json::Value;
namespace records = folian::records;
namespace engine = folian::engine;

const std::string& bigVault() {
  static const std::string text = generateVault(20000, 2000);
  return text;
}
const std::string& smallVault() {
  static const std::string text = generateVault(1000, 100);
  return text;
}

records::LoadedVault load(const std::string& text) {
  auto doc = folian::json::parse(text);
  auto loaded = records::loadDocument(*doc);
  if (!loaded) {
    std::fprintf(stderr, "load failed: %s\n", loaded.error().message.c_str());
    std::abort();
  }
  return *loaded;
}

// Both sides are timed without tearing down what they built.
void BM_RapidjsonParse(benchmark::State& state) {
  for (auto _ : state) {
    auto d = std::make_unique<rapidjson::Document>();
    d->Parse(bigVault().data(), bigVault().size());
    benchmark::DoNotOptimize(d->IsObject());
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RapidjsonParse)->Unit(benchmark::kMillisecond);

void BM_JsonParse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(folian::json::parse(bigVault()).ok());
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

void BM_Validate(benchmark::State& state) {
  Value doc = folian::json::parse(bigVault()).value();
  for (auto _ : state) benchmark::DoNotOptimize(records::validateDocument(doc).has_value());
}
BENCHMARK(BM_Validate)->Unit(benchmark::kMillisecond);

void BM_DocLoad(benchmark::State& state) {
  for (auto _ : state) {
    auto v = std::make_unique<records::LoadedVault>(load(bigVault()));
    benchmark::DoNotOptimize(v->state);
    state.PauseTiming();
    v.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DocLoad)->Unit(benchmark::kMillisecond);

void BM_WriteFromScratch(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    records::LoadedVault v = load(bigVault());
    state.ResumeTiming();
    benchmark::DoNotOptimize(records::writeDocument(*v.state, v.rest).size());
  }
}
BENCHMARK(BM_WriteFromScratch)->Unit(benchmark::kMillisecond);

// One record changed by an outside edit, as an operation.
engine::Executed oneRecordOp(const records::StatePtr& s, int n) {
  std::string title = "Edited " + std::to_string(n);
  Value after = folian::json::parse(
                    R"({"id":"todo:t100002","type":"item","slug":"t100002","title":")" + title +
                    R"(","aliases":[],"archived":null,"created":"2026-01-01T10:00:00","createdBy":"tamsel@mac","updated":"2026-01-01T10:00:00","updatedBy":"tamsel@mac","task":{"status":"todo","done":null}})")
                    .value();
  engine::OpCall call{"tx" + std::to_string(n), "manual.apply",
                      Value::object({{"changes", Value::array({Value::object({{"kind", "rec"}, {"id", "todo:t100002"}, {"before", Value()}, {"after", after}})})}}),
                      "2026-12-15T10:00:00", engine::Actor{"manual", {}}};
  engine::Env env{call.at, call.actor, nullptr};
  return engine::execOp(engine::defaultRegistry(), s, call, env).value();
}

void BM_OpPlusWrite(benchmark::State& state) {
  records::LoadedVault v = load(bigVault());
  records::writeDocument(*v.state, v.rest);  // every record's text is cached once
  int n = 0;
  for (auto _ : state) {
    engine::Executed e = oneRecordOp(v.state, ++n);
    benchmark::DoNotOptimize(records::writeDocument(*e.state, v.rest).size());
  }
}
BENCHMARK(BM_OpPlusWrite)->Unit(benchmark::kMillisecond);

void opAlone(benchmark::State& state, const std::string& text) {
  records::LoadedVault v = load(text);
  int n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(oneRecordOp(v.state, ++n).state);
}
void BM_OpAt20000(benchmark::State& state) { opAlone(state, bigVault()); }
void BM_OpAt1000(benchmark::State& state) { opAlone(state, smallVault()); }
BENCHMARK(BM_OpAt20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpAt1000)->Unit(benchmark::kMicrosecond);

// The whole document as a doc.get answer through the command interface, with
// the C library's allocator as it comes, and again after large blocks stop
// being mapped afresh for each answer: writing the answer into one buffer
// of its final size makes the two equal.
void docGet(benchmark::State& state) {
  folian::api::Session session;
  std::string loaded = session.loadDocumentBytes(bigVault());
  if (loaded.rfind("{\"ok\":true", 0) != 0) {
    state.SkipWithError(loaded.c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(session.call(R"({"cmd":"doc.get"})").size());
}
void BM_DocGet(benchmark::State& state) { docGet(state); }
void BM_DocGetUnmapped(benchmark::State& state) {
  // Stays in force for the rest of the run, so this runs last.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  docGet(state);
}
BENCHMARK(BM_DocGet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocGetUnmapped)->Unit(benchmark::kMillisecond);

void printMemoryRatio() {
  const std::string& text = bigVault();
  malloc_trim(0);
  std::size_t before = mallinfo2().uordblks;
  {
    records::LoadedVault v = load(text);
    std::size_t after = mallinfo2().uordblks;
    std::printf("  %-28s / %-28s = %8.2f\n", "state memory", "document bytes",
                static_cast<double>(after - before) / static_cast<double>(text.size()));
    benchmark::DoNotOptimize(v.state);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("Generated vault: %zu bytes\n", bigVault().size());
  int status = folian::bench::runWithRatios(argc, argv,
                                            {{"BM_DocLoad", "BM_RapidjsonParse"},
                                             {"BM_OpPlusWrite", "BM_WriteFromScratch"},
                                             {"BM_OpAt20000", "BM_OpAt1000"}},
                                            {{"BM_DocGet", "BM_DocGetUnmapped", 1.1}});
  printMemoryRatio();
  return status;
}
