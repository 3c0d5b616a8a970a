// The hand-over from the advertising network's worker thread to the main thread, measured in the
// same run against what it stands beside:
//
//   empty drain     MainThreadQueue::Drain() with nothing queued, the cost every frame pays,
//                   against an empty engine frame (goal: under 1%)
//   one hand-over   Post() then Drain() of one action on the main thread, against calling the same
//                   std::function directly
//   latency         a real network (real clock, no latency) loading an interstitial every few
//                   frames while the main loop runs paced 60 Hz frames that drain the queue first:
//                   frames and milliseconds from the worker raising "loaded" to the handler
//                   running on the main thread
//
// The ratios are printed after the table; each side's time is its fastest repetition. The run
// fails when the empty drain misses its goal.

#include <benchmark/benchmark.h>

#include "bench/support/ratio_reporter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/console.h"
#include "engine/scene/engine.h"
#include "platform/ads/ad_network.h"
#include "platform/ads/interstitial_ad.h"
#include "platform/main_thread_queue.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
std::int64_t g_sink = 0;

void BM_EmptyFrame(benchmark::State& state) {
  engine::Engine engine;
  for (auto _ : state) engine.RunFrame(kFrame);
}

void BM_EmptyDrain(benchmark::State& state) {
  platform::MainThreadQueue queue;
  for (auto _ : state) benchmark::DoNotOptimize(queue.Drain());
}

void BM_CallDirectly(benchmark::State& state) {
  std::function<void()> action = [] { ++g_sink; };
  for (auto _ : state) {
    benchmark::DoNotOptimize(action);
    action();
  }
}

void BM_HandOverOneAction(benchmark::State& state) {
  platform::MainThreadQueue queue;
  std::function<void()> action = [] { ++g_sink; };
  for (auto _ : state) {
    queue.Post(action);
    benchmark::DoNotOptimize(queue.Drain());
  }
}

void BM_SdkEventToHandler(benchmark::State& state) {
  constexpr int kFrames = 120;
  constexpr int kLoadEvery = 3;
  platform::AdNetworkConfig config;
  config.loadLatencySeconds = 0.0;
  platform::AdNetwork network(config);
  network.Initialize("bench");
  platform::MainThreadQueue queue;
  engine::Engine engine;
  auto ad = network.CreateInterstitial("unit");

  std::atomic<uint64_t> frame{0};
  std::vector<double> frames, millis;
  using Clock = std::chrono::steady_clock;
  ad->OnAdLoaded.Subscribe([&](auto&, auto&) {
    const uint64_t raisedInFrame = frame.load();
    const auto raisedAt = Clock::now();
    queue.Post([&, raisedInFrame, raisedAt] {
      frames.push_back(static_cast<double>(frame.load() - raisedInFrame));
      millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - raisedAt).count());
    });
  });

  for (auto _ : state) {
    auto next = Clock::now();
    for (int f = 0; f < kFrames; ++f) {
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
      frame.fetch_add(1);
      queue.Drain();  // the first thing of the app's frame
      engine.RunFrame(kFrame);
      if (f % kLoadEvery == 0) ad->Load();
    }
    network.WaitUntilIdle(std::chrono::seconds(10));
    frame.fetch_add(1);
    queue.Drain();
  }
  ad->Destroy();
  if (frames.empty()) {
    state.SkipWithError("no event reached the main thread");
    return;
  }
  double sumFrames = 0, sumMs = 0;
  for (double v : frames) sumFrames += v;
  for (double v : millis) sumMs += v;
  state.counters["events"] = static_cast<double>(frames.size());
  state.counters["frames_mean"] = sumFrames / static_cast<double>(frames.size());
  state.counters["frames_max"] = *std::max_element(frames.begin(), frames.end());
  state.counters["ms_mean"] = sumMs / static_cast<double>(millis.size());
  state.counters["ms_max"] = *std::max_element(millis.begin(), millis.end());
}

BENCHMARK(BM_EmptyFrame);
BENCHMARK(BM_EmptyDrain);
BENCHMARK(BM_CallDirectly);
BENCHMARK(BM_HandOverOneAction);
BENCHMARK(BM_SdkEventToHandler)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond)->UseRealTime();

class Ratios final : public benchsupport::RatioReporter {
 protected:
  void PrintRatios() override {
    const double frame = Get("BM_EmptyFrame");
    const double drain = Get("BM_EmptyDrain");
    if (frame > 0 && drain > 0) {
      const double share = drain / frame * 100.0;
      const bool met = share < 1.0;
      Goal(met);
      std::printf("empty drain: %.2f ns = %.3f%% of an empty frame (%.0f ns) (goal < 1%%: %s)\n", drain, share, frame,
                  met ? "met" : "MISSED");
    }
    const double direct = Get("BM_CallDirectly");
    const double handOver = Get("BM_HandOverOneAction");
    if (direct > 0 && handOver > 0)
      std::printf("one hand-over (post + drain): %.1f ns = %.1fx a direct std::function call (%.2f ns)\n", handOver,
                  handOver / direct, direct);
  }

};

}  // namespace

int main(int argc, char** argv) {
  Ratios reporter;
  return benchsupport::RunWithRatios(argc, argv, reporter, 5);
}
