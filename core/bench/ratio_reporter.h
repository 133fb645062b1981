// A console reporter that also remembers each benchmark's CPU time per
// iteration, so a run can end with ratios between benchmarks measured side by
// side. The benchmarks are single-threaded, and on a busy machine wall time
// mostly measures the other processes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace folian::bench {

// A ratio between two benchmarks and the most it may be.
struct Goal {
  std::string num;
  std::string den;
  double most;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints "<label>: <numerator> / <denominator> = <ratio>" for each pair
  // that ran.
  void printRatios(const std::vector<std::pair<std::string, std::string>>& pairs) const {
    if (pairs.empty()) return;
    std::printf("\nRatios (CPU time per iteration, measured in this run):\n");
    for (const auto& [num, den] : pairs) {
      auto a = times_.find(num);
      auto b = times_.find(den);
      if (a == times_.end() || b == times_.end() || b->second <= 0) continue;
      std::printf("  %-28s / %-28s = %8.2f\n", num.c_str(), den.c_str(), a->second / b->second);
    }
  }

  // Prints each goal's ratio with its verdict and records it under `bench`;
  // a goal whose benchmarks did not run counts as missed.
  void printGoals(const std::string& bench, const std::vector<Goal>& goals) const {
    if (goals.empty()) return;
    std::printf("\nGoals (CPU time per iteration, measured in this run):\n");
    std::FILE* record = nullptr;
    if (const char* file = std::getenv("FOLIAN_BENCH_GOALS"); file && *file) record = std::fopen(file, "a");
    for (const Goal& goal : goals) {
      auto a = times_.find(goal.num);
      auto b = times_.find(goal.den);
      double ratio = a == times_.end() || b == times_.end() || b->second <= 0 ? -1 : a->second / b->second;
      const char* verdict = ratio >= 0 && ratio <= goal.most ? "met" : "NOT MET";
      std::string measure = goal.num + " / " + goal.den;
      std::printf("  %-58s = %8.2f   <= %.2f  %s\n", measure.c_str(), ratio, goal.most, verdict);
      if (record)
        std::fprintf(record, "%s\t%s\t%.2f\t%.2f\t%s\n", bench.c_str(), measure.c_str(), ratio, goal.most, verdict);
    }
    if (record) std::fclose(record);
  }

 private:
  std::map<std::string, double> times_;
};

// Runs every registered benchmark and prints the given ratios afterwards,
// then the goals, recorded under the program's name.
inline int runWithRatios(int argc, char** argv,
                         const std::vector<std::pair<std::string, std::string>>& ratios,
                         const std::vector<Goal>& goals = {}) {
  std::string program = argv[0];
  program = program.substr(program.find_last_of('/') + 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios(ratios);
  reporter.printGoals(program, goals);
  benchmark::Shutdown();
  return 0;
}

// Runs every registered benchmark and prints the ratios with their goals.
inline int runWithGoals(int argc, char** argv, const std::vector<Goal>& goals) {
  return runWithRatios(argc, argv, {}, goals);
}

}  // namespace folian::bench
