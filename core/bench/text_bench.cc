// Throughput of text folding and slugs over 100,000 mixed titles, against a
// plain ASCII lower-casing copy of the same bytes as the baseline.
#include <random>
#include <string>
#include <vector>

#include "folian/records/text.h"
#include "folian/unicode.h"
#include "ratio_reporter.h"

namespace {

// Builds the 100,000 titles on the first call and returns that same list on every later call, so
// every benchmark measures the same bytes.
const std::vector<std::string>& titles() {
  static const std::vector<std::string> all = [] {
    static const char* kWords[] = {"Čebelarstvo", "Žiga", "meeting", "Ana", "&", "Bor", "Đorđe",
                                   "ŁUKASZ", "straße", "Ørsted", "invoice", "2026", "Q4",
                                   "plan", "Ljubljana", "café", "日本語", "—", "naïve", "IMPORTANT"};
    // The fixed seed makes the titles identical from run to run, so results can be compared across
    // runs.
    std::mt19937 rng(1);
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
    std::uniform_int_distribution<int> count(1, 8);
    std::vector<std::string> out;
    out.reserve(100'000);
    for (int i = 0; i < 100'000; ++i) {
      std::string t;
      for (int n = count(rng); n > 0; --n) {
        // A space goes only before the second and later words, so a title of one to eight words
        // has no leading or trailing space.
        if (!t.empty()) t += ' ';
        t += kWords[word(rng)];
      }
      out.push_back(std::move(t));
    }
    return out;
  }();
  return all;
}

// The bytes figure is the sum of the title sizes times the iterations run, and the items figure is
// the title count times the iterations; for example, 3 iterations give 300,000 items.
void setBytes(benchmark::State& state) {
  std::size_t bytes = 0;
  for (const auto& t : titles()) bytes += t.size();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * titles().size()));
}

void BM_AsciiLowerBaseline(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& t : titles()) {
      std::string copy = t;
      // Only bytes 'A' to 'Z' change, because each byte of a multibyte UTF-8 character is 0x80 or
      // above and never falls in that range.
      for (char& c : copy)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      benchmark::DoNotOptimize(copy);
    }
  }
  setBytes(state);
}
BENCHMARK(BM_AsciiLowerBaseline)->Unit(benchmark::kMillisecond);

void BM_NormalizeText(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& t : titles()) benchmark::DoNotOptimize(folian::records::normalizeText(t));
  setBytes(state);
}
BENCHMARK(BM_NormalizeText)->Unit(benchmark::kMillisecond);

void BM_Slugify(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& t : titles()) benchmark::DoNotOptimize(folian::records::slugify(t));
  setBytes(state);
}
BENCHMARK(BM_Slugify)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Each function is compared against the baseline, and slugs are also compared against folding.
  return folian::bench::runWithRatios(argc, argv,
                                      {{"BM_NormalizeText", "BM_AsciiLowerBaseline"},
                                       {"BM_Slugify", "BM_AsciiLowerBaseline"},
                                       {"BM_Slugify", "BM_NormalizeText"}});
}
