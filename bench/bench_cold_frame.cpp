// Why a logic step costs more in the window than headless: the same match frame (the real match
// scene played by the autoplay bot) timed back to back, after the thread has slept as the window's
// loop does to hold 60 frames a second, after the caches were swept as a frame's drawing sweeps
// them, and after both. No goal: the figures explain the window's frame statistics.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/support/rally_in_play.h"
#include "bench/support/ratio_reporter.h"

namespace {

constexpr auto kSleep = std::chrono::milliseconds(10);  // what is left of a 60 fps frame after drawing
constexpr size_t kSweepBytes = 64u << 20;               // more than any cache of this machine

struct Conditions {
  bool sleep;
  bool sweep;
};

void BM_LogicFrame(benchmark::State& state, Conditions c) {
  benchsupport::RallyInPlay rally(540, 960);
  engine::Engine& eng = rally.eng;
  app::AutoplayBot& bot = rally.bot;
  std::vector<char> sweep(c.sweep ? kSweepBytes : 0, 1);
  long touched = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (c.sleep) std::this_thread::sleep_for(kSleep);
    for (size_t k = 0; k < sweep.size(); k += 64) touched += ++sweep[k];
    bot.Tick(eng);
    state.ResumeTiming();
    eng.RunFrame(1.0 / 60.0);
  }
  benchmark::DoNotOptimize(touched);
}

BENCHMARK_CAPTURE(BM_LogicFrame, hot, Conditions{false, false})->Iterations(600)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LogicFrame, after_sleep, Conditions{true, false})->Iterations(300)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LogicFrame, after_sweep, Conditions{false, true})->Iterations(300)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LogicFrame, after_sleep_and_sweep, Conditions{true, true})->Iterations(300)->UseRealTime()->Unit(benchmark::kMicrosecond);

class Ratios final : public benchsupport::RatioReporter {
 protected:
  void PrintRatios() override {
    const double hot = Wall("BM_LogicFrame/hot");
    if (hot <= 0) return;
    for (const char* name : {"after_sleep", "after_sweep", "after_sleep_and_sweep"}) {
      const double t = Wall(std::string("BM_LogicFrame/") + name);
      if (t > 0) std::printf("logic frame %s / back to back: %.1fx (%.1f us against %.1f us)\n", name, t / hot, t, hot);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  Ratios reporter;
  return benchsupport::RunWithRatios(argc, argv, reporter, 3);
}
