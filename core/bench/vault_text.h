// Loading a generated vault's document text, and the benchmark every change
// is measured against: writing that vault's document from scratch.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "folian/json.h"
#include "folian/records/document.h"

namespace folian::bench {

// The vault of a document text; a text that does not load stops the run.
inline records::LoadedVault loadVault(const std::string& text) {
  auto doc = json::parse(text);
  auto loaded = doc ? records::loadDocument(*doc) : Result<records::LoadedVault>(doc.error());
  if (!loaded) {
    std::fprintf(stderr, "load failed: %s\n", loaded.error().message.c_str());
    std::abort();
  }
  return *loaded;
}

// Each iteration writes a freshly loaded vault, none of whose texts are
// cached yet; loading is not timed.
inline void writeFromScratch(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    state.PauseTiming();
    auto v = std::make_unique<records::LoadedVault>(loadVault(text));
    state.ResumeTiming();
    benchmark::DoNotOptimize(records::writeDocument(*v->state, v->rest).size());
    state.PauseTiming();
    v.reset();
    state.ResumeTiming();
  }
}

}  // namespace folian::bench
