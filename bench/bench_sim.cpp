// The headless simulation against real time: game seconds simulated per wall second, for whole
// matches played by the autoplay bot through the real scenes.

#include <benchmark/benchmark.h>

#include "app/autoplay_bot.h"
#include "app/game_setup.h"
#include "engine/core/console.h"
#include "engine/scene/engine.h"
#include "game/scenes/scene_names.h"

namespace {

void BM_HeadlessMatchFrames(benchmark::State& state) {
  engine::Console::SetQuiet(true);
  engine::EngineOptions options;
  options.seed = 7;
  engine::Engine eng(options);
  app::RegisterScenes(eng);
  app::AutoplayBot bot(0.7, 7);
  eng.LoadSceneNow(game::SceneNames::Game);
  for (auto _ : state) {
    bot.Tick(eng);
    eng.RunFrame(1.0 / 60.0);
    app::PumpServices();
  }
  // Real time of the frames played, against the wall time they took.
  state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
  state.counters["gametime_x"] = benchmark::Counter(eng.time().time(), benchmark::Counter::kIsRate);
  engine::Console::SetQuiet(false);
}
BENCHMARK(BM_HeadlessMatchFrames)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
