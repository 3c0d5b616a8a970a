#pragma once
// Plays as a person would: it watches the hitting window and the power bar and presses in the
// lower two thirds of the screen, on the side that sends the ball away from the opponent, after
// a human reaction delay. Skill (0 to 1) sets how often it is late and how well it times the bar.
// It draws from its own generator, so the game's shared one sees the same draws as with a person.

#include <cstdint>

#include "app/progress_bot.h"
#include "engine/core/random.h"

namespace engine {
class Engine;
}

namespace app {

class AutoplayBot {
 public:
  AutoplayBot(double skill, uint64_t seed);

  // Looks at the state left by the last frame and queues this frame's input. Call before each frame.
  void Tick(engine::Engine& engine);

  double skill() const { return skill_; }
  uint64_t presses() const { return presses_; }
  const ProgressBot& scenes() const { return scenes_; }
  // Every press from now on is also written to `recorder` (none: not recorded).
  void SetRecorder(Replay* recorder) {
    recorder_ = recorder;
    scenes_.SetRecorder(recorder);
  }

 private:
  void Press(engine::Engine& engine, bool sendRight);
  float DrawBarTarget();

  double skill_;
  engine::Random rng_;
  bool wasWindowOpen_ = false;
  bool wasBarActive_ = false;
  bool holding_ = false;
  int pressInFrames_ = -1;  // frames left before the planned press; −1: none planned
  float barTarget_ = 1.0f;
  uint64_t presses_ = 0;
  ProgressBot scenes_;  // results, bonus button and shop
  Replay* recorder_ = nullptr;
};

}  // namespace app
