// Reading time against text length, on an ordinary note and on inputs built
// to defeat a reader that backtracks. Each benchmark reads 1 MiB in total per
// iteration: one text of 1 MiB, ten of 100 KiB or a hundred of 10 KiB, so a
// ratio near 1 between sizes means reading time grows linearly with length.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <functional>
#include <string>
#include <vector>

#include "folian/documents/markdown.h"
#include "ratio_reporter.h"

namespace {

constexpr std::size_t kTotal = 1 << 20;

// Repeats `unit(i)` for i = 0, 1, … until the text has `bytes` bytes.
std::string repeat(std::size_t bytes, const std::function<std::string(std::size_t)>& unit) {
  std::string out;
  for (std::size_t i = 0; out.size() < bytes; ++i) out += unit(i);
  out.resize(bytes);
  return out;
}

struct Input {
  const char* name;
  std::function<std::string(std::size_t)> make;
};

const std::vector<Input>& inputs() {
  static const std::vector<Input> list = {
      {"note",
       [](std::size_t n) {
         return repeat(n, [](std::size_t i) {
           return "## Section " + std::to_string(i) +
                  "\n\nSome *emphasis*, **strong** and `code` with [a link](https://x.example/" +
                  std::to_string(i) + ") and [[Page " + std::to_string(i % 50) +
                  "]], @ana, #garden and 3/26.\nA second line of the paragraph.\n\n"
                  "- [ ] task one\n- [x] task two\n  nested text\n\n"
                  "> [!note] Remember\n> quoted ~~old~~ text\n\n"
                  "| Item | Amount |\n|:--|--:|\n| Bees | 12,50 € |\n| Wax | 3 |\n\n"
                  "```\nlet x = 1;\n```\n\n";
         });
       }},
      {"backticks", [](std::size_t n) { return std::string(n, '`'); }},
      {"backtick_runs",
       [](std::size_t n) {
         return repeat(n, [](std::size_t i) { return std::string(i % 64 + 1, '`') + "a"; });
       }},
      {"asterisks", [](std::size_t n) { return "x " + std::string(n - 2, '*'); }},
      {"open_emphasis",
       [](std::size_t n) { return repeat(n, [](std::size_t) { return "*a _b **c __d ~~e "; }); }},
      {"brackets", [](std::size_t n) { return std::string(n, '['); }},
      {"open_links",
       [](std::size_t n) { return repeat(n, [](std::size_t) { return "[a](b ![c]( [[d|"; }); }},
      {"nested_quote", [](std::size_t n) { return std::string(n - 2, '>') + " x"; }},
      {"quote_lines",
       [](std::size_t n) {
         return repeat(n, [](std::size_t i) {
           std::string line;
           for (std::size_t k = 0; k <= i % 40; ++k) line += "> ";
           return line + "x\n";
         });
       }},
      {"nested_list",
       [](std::size_t n) {
         return repeat(n, [](std::size_t i) { return std::string(2 * (i % 1000), ' ') + "- x\n"; });
       }},
      {"list_steps",
       [](std::size_t n) {
         return repeat(n, [](std::size_t i) { return std::string(i % 200, ' ') + "- x\n"; });
       }},
      {"references",
       [](std::size_t n) {
         return repeat(n, [](std::size_t) { return "@ana #tag 12/26 http://a.b/c "; });
       }},
      {"bare_schemes",
       [](std::size_t n) { return repeat(n, [](std::size_t) { return "http://"; }); }},
      {"one_line_paragraph",
       [](std::size_t n) { return repeat(n, [](std::size_t) { return "word\n"; }); }},
  };
  return list;
}

void readBench(benchmark::State& state, std::size_t inputIndex) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const std::string text = inputs()[inputIndex].make(size);
  const std::size_t copies = kTotal / size;
  // One untimed read first, so that the heap has grown before timing starts.
  benchmark::DoNotOptimize(folian::documents::readBlocks(text));
  for (auto _ : state) {
    for (std::size_t k = 0; k < copies; ++k) {
      folian::json::Array blocks = folian::documents::readBlocks(text);
      benchmark::DoNotOptimize(blocks);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * copies * size));
}

}  // namespace

int main(int argc, char** argv) {
  // Keep freed memory in the process, as the WebAssembly heap does: otherwise
  // the kernel's zeroing of fresh pages is charged to the larger texts only.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  std::vector<std::pair<std::string, std::string>> ratios;
  // Reading stays linear up to the 1 MiB limit: per byte, a 1 MiB text costs
  // at most twice a 100 KiB one (a step that is quadratic in the text makes
  // it ten times).
  std::vector<folian::bench::Goal> goals;
  for (std::size_t i = 0; i < inputs().size(); ++i) {
    std::string name = std::string("read/") + inputs()[i].name;
    benchmark::RegisterBenchmark(name.c_str(), readBench, i)
        ->Arg(kTotal / 100)
        ->Arg(kTotal / 10)
        ->Arg(kTotal)
        ->Unit(benchmark::kMillisecond);
    goals.push_back({name + "/" + std::to_string(kTotal), name + "/" + std::to_string(kTotal / 10), 2.0});
    ratios.emplace_back(name + "/" + std::to_string(kTotal / 10),
                        name + "/" + std::to_string(kTotal / 100));
  }
  return folian::bench::runWithRatios(argc, argv, ratios, goals);
}
