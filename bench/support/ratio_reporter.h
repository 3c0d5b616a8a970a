#pragma once
// Shared by the benchmark suites: the usual table, then ratios to baselines measured in the same
// run. Each benchmark's time is its fastest repetition (on a shared, noisy machine the minimum is
// the steadiest figure), and, unless the command line says otherwise, repetitions are several and
// interleaved so that both sides of a ratio see the same drift of the machine.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/console.h"

namespace benchsupport {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter()
      : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double t = run.GetAdjustedCPUTime();
      auto [it, added] = times_.emplace(run.run_name.str(), t);
      if (!added && t < it->second) it->second = t;
      const double w = run.GetAdjustedRealTime();
      auto [wt, wallAdded] = wall_.emplace(run.run_name.str(), w);
      if (!wallAdded && w < wt->second) wt->second = w;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    PrintRatios();
  }

  // A goal printed as missed makes the suite exit non-zero.
  bool goalMissed() const { return goalMissed_; }

 protected:
  virtual void PrintRatios() = 0;
  // Fastest time of a benchmark by its run name, 0 when it did not run.
  double Get(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0.0 : it->second;
  }
  // Fastest wall time of a benchmark, for those measured in real time (whole processes, transfers):
  // the name, or the name followed by its run's suffixes ("/iterations:1/real_time"). 0 when absent.
  double Wall(const std::string& name) const {
    double best = 0.0;
    for (const auto& [run, t] : wall_)
      if ((run == name || run.starts_with(name + "/")) && (best == 0.0 || t < best)) best = t;
    return best;
  }
  void Goal(bool met) { goalMissed_ |= !met; }
  // Prints `NAME: R× (goal G×: met)` (or `missed`, which makes the suite exit non-zero). With
  // atMost the ratio is a cost that must not exceed the goal; otherwise a speed that must reach it.
  void ReportGoal(std::string_view name, double ratio, double goal, bool atMost = true) {
    const bool met = atMost ? ratio <= goal : ratio >= goal;
    Goal(met);
    std::printf("%.*s: %.2f\u00d7 (goal %s%g\u00d7: %s)\n", static_cast<int>(name.size()), name.data(), ratio,
                atMost ? "\u2264 " : "\u2265 ", goal, met ? "met" : "missed");
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> wall_;
  bool goalMissed_ = false;
};

// The body of a suite's main(): runs every benchmark with `reporter`.
inline int RunWithRatios(int argc, char** argv, RatioReporter& reporter, int repetitions = 5) {
  engine::Console::SetQuiet(true);
  std::vector<char*> args(argv, argv + argc);
  bool repetitionsGiven = false;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]).starts_with("--benchmark_repetitions")) repetitionsGiven = true;
  std::string repeat = "--benchmark_repetitions=" + std::to_string(repetitions);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  if (!repetitionsGiven) {
    args.push_back(repeat.data());
    args.push_back(interleave.data());
  }
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.goalMissed() ? 1 : 0;
}

}  // namespace benchsupport
