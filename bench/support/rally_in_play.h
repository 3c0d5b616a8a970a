#pragma once
// A match of the real game scene played by the autoplay bot into its first rally (seed 3, skill
// 0.9, 400 frames of 1/60 s): the same frame for the benchmarks that draw it or time its logic.

#include "app/autoplay_bot.h"
#include "app/game_setup.h"
#include "engine/scene/engine.h"
#include "game/scenes/scene_names.h"

namespace benchsupport {

struct RallyInPlay {
  RallyInPlay(int screenWidth, int screenHeight)
      : eng([&] {
          engine::EngineOptions options;
          options.seed = 3;
          options.screenWidth = screenWidth;
          options.screenHeight = screenHeight;
          return options;
        }()),
        bot(0.9, 3) {
    app::RegisterScenes(eng);
    eng.LoadSceneNow(game::SceneNames::Game);
    for (int i = 0; i < 400; ++i) {
      bot.Tick(eng);
      eng.RunFrame(1.0 / 60.0);
    }
  }

  engine::Engine eng;
  app::AutoplayBot bot;
};

}  // namespace benchsupport
