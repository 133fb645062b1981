// A console reporter that also remembers each benchmark's CPU time per
// iteration, so a run can end with ratios between benchmarks measured side by
// side. The benchmarks are single-threaded, and on a busy machine wall time
// mostly measures the other processes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace folian::bench {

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
    std::printf("\nRatios (CPU time per iteration, measured in this run):\n");
    for (const auto& [num, den] : pairs) {
      auto a = times_.find(num);
      auto b = times_.find(den);
      if (a == times_.end() || b == times_.end() || b->second <= 0) continue;
      std::printf("  %-28s / %-28s = %8.2f\n", num.c_str(), den.c_str(), a->second / b->second);
    }
  }

  struct Goal {
    std::string numerator;
    std::string denominator;
    double atMost;  // the ratio must not exceed this
  };
  // Like printRatios, with each goal and whether this run met it.
  void printGoals(const std::vector<Goal>& goals) const {
    std::printf("\nRatios (CPU time per iteration, measured in this run):\n");
    for (const Goal& g : goals) {
      auto a = times_.find(g.numerator);
      auto b = times_.find(g.denominator);
      if (a == times_.end() || b == times_.end() || b->second <= 0) continue;
      double ratio = a->second / b->second;
      std::printf("  %-28s / %-28s = %8.2f  goal <= %.2f: %s\n", g.numerator.c_str(), g.denominator.c_str(), ratio,
                  g.atMost, ratio <= g.atMost ? "met" : "NOT MET");
    }
  }

 private:
  std::map<std::string, double> times_;
};

// Runs every registered benchmark and prints the given ratios afterwards.
inline int runWithRatios(int argc, char** argv,
                         const std::vector<std::pair<std::string, std::string>>& ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios(ratios);
  benchmark::Shutdown();
  return 0;
}

// Runs every registered benchmark and prints the ratios with their goals.
inline int runWithGoals(int argc, char** argv, const std::vector<RatioReporter::Goal>& goals) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printGoals(goals);
  benchmark::Shutdown();
  return 0;
}

}  // namespace folian::bench
