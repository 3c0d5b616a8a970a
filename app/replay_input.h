#pragma once
// Plays a replay's presses and clicks into the engine at their frames, in place of the bot.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/replay.h"

namespace engine {
class Engine;
}

namespace app {

class ReplayInput {
 public:
  explicit ReplayInput(const Replay& replay) : replay_(replay) {}

  // Queues the input of `frame` (counted like the recording's). False, with the reason, when a
  // recorded click finds no button to press: play has gone its own way.
  bool Tick(engine::Engine& engine, uint64_t frame, std::string& error);

 private:
  const Replay& replay_;
  size_t next_ = 0;
};

}  // namespace app
