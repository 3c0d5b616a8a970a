// The headless simulation through the whole progression (results scene, tournament bracket, bonus
// round, shop visits) against the same simulation with the results scene skipped: game seconds
// simulated per wall second for each; the first should stay within 10% of the second.

#include <benchmark/benchmark.h>

#include "app/app_frame.h"
#include "app/autoplay_bot.h"
#include "app/game_setup.h"
#include "engine/core/console.h"
#include "engine/scene/engine.h"
#include "game/shared/match_info.h"
#include "game/shared/scene_names.h"

namespace {

void Play(benchmark::State& state, bool skipResults) {
  engine::Console::SetQuiet(true);
  engine::EngineOptions options;
  options.seed = 7;
  engine::Engine eng(options);
  app::RegisterScenes(eng);
  if (skipResults) {
    // Straight from one match to the next: the match result is dropped, no progress is kept.
    eng.scenes().Register(std::string(game::SceneNames::Dance), [&eng](engine::Scene& s) {
      if (auto* info = s.FindObjectOfType<game::MatchInfo>()) s.Destroy(&info->gameObject());
      eng.scenes().LoadScene(game::SceneNames::Game);
    });
  }
  app::AutoplayBot bot(0.7, 7);
  app::AppFrame frame(eng);
  eng.LoadSceneNow(game::SceneNames::Game);
  for (auto _ : state) {
    bot.Tick(eng);
    frame.Run(1.0 / 60.0);
  }
  state.counters["gametime_x"] = benchmark::Counter(eng.time().time(), benchmark::Counter::kIsRate);
  engine::Console::SetQuiet(false);
}

void BM_MatchesOnly(benchmark::State& state) { Play(state, true); }
void BM_TournamentCycle(benchmark::State& state) { Play(state, false); }
BENCHMARK(BM_MatchesOnly)->MinTime(2.0);
BENCHMARK(BM_TournamentCycle)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
