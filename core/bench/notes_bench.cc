// Typing in a long note: one body.set on a 100 KB note plus writing the
// whole document, against writing the document from scratch, in a vault of
// 20,000 records (500 folders, the rest notes); and, as the floor under any
// one change, writing the document with every text already cached.
#include <cstdio>
#include <memory>
#include <string>

#include "folian/engine/engine.h"
#include "folian/json.h"
#include "folian/records/document.h"
#include "notes_vault.h"
#include "ratio_reporter.h"
#include "vault_text.h"

namespace {

using folian::json::Value;
namespace records = folian::records;
namespace engine = folian::engine;

const std::string& vault() {
  static const std::string text = folian::bench::notesVault();
  return text;
}

records::LoadedVault load() { return folian::bench::loadVault(vault()); }

void BM_WriteFromScratch(benchmark::State& state) { folian::bench::writeFromScratch(state, vault()); }
BENCHMARK(BM_WriteFromScratch)->Unit(benchmark::kMillisecond);

// The editor's save: the whole text with one more character, against the
// hash of the text it started from.
void BM_BodySetPlusWrite(benchmark::State& state) {
  records::LoadedVault v = load();
  records::writeDocument(*v.state, v.rest);  // every record's text is cached once
  records::StatePtr current = v.state;
  std::string text = *current->body(folian::bench::kLongNote);
  int n = 0;
  for (auto _ : state) {
    text += static_cast<char>('a' + n % 26);
    engine::OpCall call{"tx" + std::to_string(++n), "body.set",
                        Value::object({{"id", folian::bench::kLongNote},
                                       {"body", text},
                                       {"base", *current->etag(folian::bench::kLongNote)}}),
                        "2026-12-15T10:00:00", engine::Actor{}};
    engine::Env env{call.at, call.actor, nullptr};
    auto done = engine::execOp(engine::defaultRegistry(), current, call, env);
    if (!done) {
      state.SkipWithError(done.error().message.c_str());
      break;
    }
    current = done->state;
    benchmark::DoNotOptimize(records::writeDocument(*current, v.rest).size());
  }
}
BENCHMARK(BM_BodySetPlusWrite)->Unit(benchmark::kMillisecond);

// The floor under any single change: writing the document when every
// record's and body's text is already cached.
void BM_WriteCached(benchmark::State& state) {
  records::LoadedVault v = load();
  records::writeDocument(*v.state, v.rest);
  for (auto _ : state) benchmark::DoNotOptimize(records::writeDocument(*v.state, v.rest).size());
}
BENCHMARK(BM_WriteCached)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::printf("Generated vault: %zu bytes\n", vault().size());
  return folian::bench::runWithRatios(argc, argv, {{"BM_BodySetPlusWrite", "BM_WriteFromScratch"}, {"BM_WriteCached", "BM_WriteFromScratch"}});
}
