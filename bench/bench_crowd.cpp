// The cost of a full crowd: the headless simulation with every seat of the stands filled, as a
// ratio to the same simulation in front of an empty stand, measured side by side in each
// iteration so that a noisy machine slows both alike.

#include <benchmark/benchmark.h>

#include <chrono>

#include "app/app_frame.h"
#include "app/autoplay_bot.h"
#include "app/game_setup.h"
#include "engine/core/console.h"
#include "engine/scene/component.h"
#include "engine/scene/engine.h"
#include "game/ambience/visitor_spawner.h"
#include "game/match/game_manager.h"
#include "game/scenes/match_scene_builder.h"
#include "game/shared/prefs_keys.h"
#include "game/shared/scene_names.h"

namespace {

constexpr int kFrames = 3600;  // one minute of real time: a few matches with their results scenes
// A stored match number this large leaves a seat empty with one chance in two million.
constexpr int kFullHouse = 1000000;

// Puts the stored match number back once the crowd has read it: Awake runs in creation order, and
// this is made after the crowd, so the tournament's own progress is left as it was.
class RestoreMatchNumber final : public engine::Component {
 public:
  int value = 0;
  void Awake() override { engine().prefs().SetInt(game::PrefsKeys::TournamentMatchNumber, value); }
};

struct Run {
  double seconds = 0.0;
  int spectators = 0;
};

Run Play(bool full) {
  engine::EngineOptions options;
  options.seed = 7;
  engine::Engine eng(options);
  app::RegisterScenes(eng);
  game::MatchSceneValues values;
  if (!full) values.crowdRows = 0;
  auto match = [values, full](engine::Scene& s, bool bonus) {
    engine::PlayerPrefs& prefs = s.engine().prefs();
    const int stored = prefs.GetInt(game::PrefsKeys::TournamentMatchNumber);
    if (full) prefs.SetInt(game::PrefsKeys::TournamentMatchNumber, kFullHouse);
    game::MatchSceneBuilder(values).Build(s, bonus);
    s.CreateObject("Restore match number")->AddComponent<RestoreMatchNumber>()->value = stored;
  };
  eng.scenes().Register(std::string(game::SceneNames::Game), [match](engine::Scene& s) { match(s, false); });
  eng.scenes().Register(std::string(game::SceneNames::Bonus), [match](engine::Scene& s) { match(s, true); });
  app::AutoplayBot bot(0.7, 7);
  app::AppFrame frame(eng);

  Run run;
  const auto start = std::chrono::steady_clock::now();
  eng.LoadSceneNow(game::SceneNames::Game);
  for (int i = 0; i < kFrames; ++i) {
    bot.Tick(eng);
    frame.Run(1.0 / 60.0);
    if (auto* gm = eng.scene().FindObjectOfType<game::GameManager>()) run.spectators = gm->log().spectators;
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

void BM_FullCrowdAgainstEmptyStand(benchmark::State& state) {
  engine::Console::SetQuiet(true);
  double empty = 0.0, full = 0.0;
  int spectators = 0;
  for (auto _ : state) {
    empty += Play(false).seconds;
    const Run f = Play(true);
    full += f.seconds;
    spectators = f.spectators;
  }
  const double realSeconds = static_cast<double>(state.iterations()) * kFrames / 60.0;
  state.counters["empty_realtime_x"] = realSeconds / empty;
  state.counters["full_realtime_x"] = realSeconds / full;
  state.counters["full_over_empty"] = full / empty;
  state.counters["spectators"] = spectators;
  engine::Console::SetQuiet(false);
}
BENCHMARK(BM_FullCrowdAgainstEmptyStand)->Unit(benchmark::kMillisecond)->MinTime(5.0);

}  // namespace

BENCHMARK_MAIN();
