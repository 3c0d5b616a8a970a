#pragma once
// A match of the real game scene played by the autoplay bot into its first rally (seed 3, skill
// 0.9, 400 frames of 1/60 s): the same frame for the benchmarks that draw it or time its logic;
// `Step` plays the match on by one frame.
// A drawing benchmark passes `draw`, called after each of the last `drawnFrames` frames, so that
// its renderer has watched the rally as a window would (the interface's fades and pop-ups run on
// the frames it has seen, not on the engine's clock alone).

#include <functional>

#include "app/app_frame.h"
#include "app/autoplay_bot.h"
#include "app/game_setup.h"
#include "engine/scene/engine.h"
#include "game/shared/scene_names.h"

namespace benchsupport {

struct RallyInPlay {
  RallyInPlay(int screenWidth, int screenHeight, const std::function<void(engine::Engine&)>& draw = {},
              int drawnFrames = 60)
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
    constexpr int kFrames = 400;
    for (int i = 0; i < kFrames; ++i) {
      Step();
      if (draw && i >= kFrames - drawnFrames) draw(eng);
    }
  }

  void Step() {
    bot.Tick(eng);
    app::AppFrame(eng).Run(1.0 / 60.0);
  }

  engine::Engine eng;
  app::AutoplayBot bot;
};

}  // namespace benchsupport
