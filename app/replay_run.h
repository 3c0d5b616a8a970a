#pragma once
// Playing a replay file in a front end that runs its own frame loop (the window): loads the
// recording, plays its presses from the first frame of the match scene, fingerprints each frame and
// takes the scores and stored keys, then names the first difference from the recording.

#include <cstdint>
#include <string>
#include <optional>

#include "app/replay.h"
#include "app/replay_input.h"
#include "engine/scene/ref.h"

namespace engine {
class Engine;
}

namespace game {
class MatchInfo;
}

namespace app {

class ReplayRun {
 public:
  bool Load(const std::string& path, std::string& error);
  const Replay& recorded() const { return recorded_; }

  // Before a frame of the match loop: queues its input. False, with the reason, when play has gone
  // its own way.
  bool BeforeFrame(engine::Engine& engine, std::string& error);
  // After that frame.
  void AfterFrame(engine::Engine& engine);
  // Every recorded frame has been played.
  bool done() const { return replayed_.trace.size() >= recorded_.trace.size(); }
  // Empty when the run matched the recording, else the first difference.
  std::string Finish(engine::Engine& engine);

 private:
  Replay recorded_, replayed_;
  std::optional<ReplayInput> input_;
  engine::Ref<game::MatchInfo> lastResult_;
};

}  // namespace app
