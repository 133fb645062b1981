// parseQuick over 10,000 typical quick-entry lines, against splitting the same
// lines into words as the baseline; and 1,000 todo row labels through the
// command boundary as one batch against 1,000 separate calls.
#include <random>
#include <string>
#include <vector>

#include "folian/api.h"
#include "folian/json.h"
#include "folian/time/dates.h"
#include "folian/time/quick.h"
#include "ratio_reporter.h"

namespace {

using folian::json::Value;
namespace time = folian::time;

// The 10,000 lines are built once, on the first call. Each line joins 2 to 7 parts from kParts
// with single spaces, with no leading or trailing space, so every benchmark below parses the same
// text.
const std::vector<std::string>& lines() {
  static const std::vector<std::string> all = [] {
    static const char* kParts[] = {
        "Call Alex",   "Buy milk",   "#home",   "#garden",   "fri",
        "tomorrow",    "17:00",      "9:30",    "remind 1h", "for 45min",
        "due 5. 4.",   "every week", "@ana",    "Ana",       "report",
        "5. 3.",       "next week",  "+3d",     "jutri",     "opomni ob 8.00",
        "Čebelarstvo", "invoice",    "za 1,5h", "Žiga",      "plan Q4"};
    // The seed is fixed, so repeated runs of the same build draw the same parts in the same order.
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> part(0, std::size(kParts) - 1);
    std::uniform_int_distribution<int> count(2, 7);
    std::vector<std::string> out;
    for (int i = 0; i < 10'000; ++i) {
      std::string line;
      // count(rng) is drawn once when the loop starts, so a line's length is chosen before any of
      // its parts.
      for (int n = count(rng); n > 0; --n) {
        if (!line.empty()) line += ' ';
        line += kParts[part(rng)];
      }
      out.push_back(std::move(line));
    }
    return out;
  }();
  return all;
}

// The table is built once from 202 records: one place tagged home, one project tagged garden and
// 200 people.
const time::QuickLookup& lookup() {
  static const time::QuickLookup table = [] {
    std::vector<Value> records;
    records.push_back(Value::object({{"id", "place:home"}, {"type", "place"}, {"tag", "home"}}));
    records.push_back(
        Value::object({{"id", "project:garden"}, {"type", "project"}, {"tag", "garden"}}));
    static const char* kNames[] = {"Alex Novak", "Ana Kos", "Žiga Zupan", "Maja Horvat",
                                   "Luka Krajnc"};
    for (int i = 0; i < 200; ++i) {
      // Names cycle every five records. Only people 0 to 4 get a real name as title and their
      // lowercased first name as handle (e.g. "Alex Novak" gives "alex"), so "@ana" and "Ana" in
      // the lines meet a person. The rest get "Person i" and "p5" to "p199".
      std::string name = kNames[i % 5];
      std::string handle =
          i < 5 ? std::string(name.substr(0, name.find(' '))) : "p" + std::to_string(i);
      // Only ASCII A to Z is lowered, by adding 32. Other bytes, such as the UTF-8 bytes of "Ž",
      // pass unchanged, so the handle "Žiga" keeps its first letter.
      for (char& c : handle) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      records.push_back(Value::object({{"id", "person:" + std::to_string(i)},
                                       {"type", "person"},
                                       {"title", i < 5 ? name : "Person " + std::to_string(i)},
                                       {"handle", handle}}));
    }
    return time::quickLookupFromRecords(records);
  }();
  return table;
}

// Items are counted per line or per call rather than per pass, so rates compare across benchmarks
// with different batch sizes.
void setItems(benchmark::State& state, std::size_t perIteration) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * perIteration));
}

void BM_SplitWordsBaseline(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& line : lines()) {
      std::vector<std::string_view> words;
      std::size_t start = 0;
      // i runs up to line.size() inclusive, so the last word is emitted too. The i > start test
      // drops empty runs between spaces.
      for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ' ') {
          if (i > start) words.emplace_back(line.data() + start, i - start);
          start = i + 1;
        }
      }
      benchmark::DoNotOptimize(words);
    }
  }
  setItems(state, lines().size());
}
BENCHMARK(BM_SplitWordsBaseline)->Unit(benchmark::kMillisecond);

void BM_ParseQuickNoState(benchmark::State& state) {
  for (auto _ : state)
    for (const std::string& line : lines())
      benchmark::DoNotOptimize(time::parseQuick(line, {"2026-03-05", nullptr}));
  setItems(state, lines().size());
}
BENCHMARK(BM_ParseQuickNoState)->Unit(benchmark::kMillisecond);

void BM_ParseQuick200People(benchmark::State& state) {
  // The lookup is fetched before the timed loop, so building its 202 records is not timed.
  const time::QuickLookup& table = lookup();
  for (auto _ : state)
    for (const std::string& line : lines())
      benchmark::DoNotOptimize(time::parseQuick(line, {"2026-03-05", &table}));
  setItems(state, lines().size());
}
BENCHMARK(BM_ParseQuick200People)->Unit(benchmark::kMillisecond);

// The day and time of 1,000 todo rows, as a list would label them.
std::vector<Value> rowLabelCalls() {
  std::vector<Value> calls;
  for (int i = 0; i < 1000; ++i) {
    // i % 40 - 10 spreads the days from 10 before to 29 after 2026-03-05. Every third row (i % 3
    // == 0) has a null time. The others pass 480 + (i % 20) * 30, which ranges from 480 to 1050 in
    // steps of 30; e.g. i = 1 gives day offset -9 and 510.
    Value day = *time::addDays("2026-03-05", i % 40 - 10);
    Value clock = i % 3 == 0 ? Value() : Value(time::timeOf(480 + (i % 20) * 30));
    calls.push_back(Value::object(
        {{"fn", "dayTimeLabel"}, {"args", Value::array({day, clock, "2026-03-05"})}}));
  }
  return calls;
}

void BM_RowLabelsSeparateCalls(benchmark::State& state) {
  folian::api::Session session;
  std::vector<std::string> requests;
  // Each request is the call's fn and args members behind a "cmd" member. They are all serialized
  // before timing, so the loop times only session.call.
  for (const Value& call : rowLabelCalls()) {
    folian::json::Members m{{"cmd", "date.call"}};
    for (const auto& member : call.members()) m.push_back(member);
    requests.push_back(folian::json::write(Value(std::move(m))));
  }
  for (auto _ : state)
    for (const std::string& request : requests) benchmark::DoNotOptimize(session.call(request));
  setItems(state, requests.size());
}
BENCHMARK(BM_RowLabelsSeparateCalls)->Unit(benchmark::kMicrosecond);

void BM_RowLabelsOneBatch(benchmark::State& state) {
  folian::api::Session session;
  // One date.batch request carries all 1,000 calls. Items are set to 1,000 so its rate lines up
  // with the separate calls.
  std::string request = folian::json::write(
      Value::object({{"cmd", "date.batch"}, {"calls", Value(rowLabelCalls())}}));
  for (auto _ : state) benchmark::DoNotOptimize(session.call(request));
  setItems(state, 1000);
}
BENCHMARK(BM_RowLabelsOneBatch)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Each pair names a benchmark and the one it is measured against.
  return folian::bench::runWithRatios(argc, argv,
                                      {{"BM_ParseQuickNoState", "BM_SplitWordsBaseline"},
                                       {"BM_ParseQuick200People", "BM_ParseQuickNoState"},
                                       {"BM_RowLabelsSeparateCalls", "BM_RowLabelsOneBatch"}});
}
