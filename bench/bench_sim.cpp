// The headless simulation against real time: game seconds simulated per wall second, for whole
// matches played by the autoplay bot through the real scenes, as `zeph sim` plays them; and the wall
// time of one frame for short and long runs, which must stay flat (nothing may grow with the
// number of matches played).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/headless_runner.h"
#include "bench/support/ratio_reporter.h"

namespace {

// One `zeph sim --json` run of `matches` matches per iteration; counters from its own summary.
void BM_SimMatches(benchmark::State& state) {
  double gameSeconds = 0, wallSeconds = 0, frames = 0;
  for (auto _ : state) {
    app::SimOptions options;
    options.seed = 1;
    options.matches = static_cast<uint64_t>(state.range(0));
    options.json = true;
    options.progress = false;
    std::ostringstream out;
    const auto start = std::chrono::steady_clock::now();
    app::RunHeadless(options, out);
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto summary = nlohmann::json::parse(out.str(), nullptr, false);
    if (summary.is_discarded()) {
      state.SkipWithError("the sim printed no JSON");
      return;
    }
    gameSeconds += summary.value("game_seconds", 0.0);
    frames += summary.value("frames", 0.0);
  }
  state.counters["game_x"] = gameSeconds / wallSeconds;
  state.counters["ns_per_frame"] = wallSeconds / frames * 1e9;
}
BENCHMARK(BM_SimMatches)->Arg(10)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

class SimGoals final : public benchsupport::RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      auto& mine = samples_[run.run_name.str()];
      mine.gameX.push_back(run.counters.at("game_x"));
      mine.nsPerFrame.push_back(run.counters.at("ns_per_frame"));
    }
  }

 protected:
  void PrintRatios() override {
    const auto* fifty = Find("BM_SimMatches/50");
    const auto* ten = Find("BM_SimMatches/10");
    const auto* thousand = Find("BM_SimMatches/1000");
    if (fifty) ReportGoal("headless sim, game seconds per wall second (50 matches, median)", Median(fifty->gameX), 10000.0, false);
    if (ten && thousand)
      ReportGoal("wall time per frame, 1000 matches / 10 matches", Median(thousand->nsPerFrame) / Median(ten->nsPerFrame), 1.25);
  }

 private:
  struct Samples {
    std::vector<double> gameX, nsPerFrame;
  };
  // By the name's start: the run names carry "/iterations:1".
  const Samples* Find(const std::string& prefix) const {
    for (const auto& [name, samples] : samples_)
      if (name.starts_with(prefix + "/") && !samples.gameX.empty()) return &samples;
    return nullptr;
  }
  static double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  std::map<std::string, Samples> samples_;
};

}  // namespace

int main(int argc, char** argv) {
  SimGoals reporter;
  return benchsupport::RunWithRatios(argc, argv, reporter, 5);
}
