#pragma once
// The sounds the window adds to what the game plays, found by watching the scene: the ball's
// bounces and its hits on the net (placed where they happen), the crowd's applause and groans when
// it cheers or despairs, a quiet murmur of the stands through a match, and a short jingle when the
// results show a tournament's cup. Their volumes include the listener's.

#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/sound_event.h"

namespace engine {
class Engine;
}

namespace app::window {

class SoundCues {
 public:
  // Adds the cues of the frame about to be drawn to `events`.
  void Update(engine::Engine& engine, std::vector<engine::SoundEvent>& events);

  static constexpr double kMurmurEvery = 3.4;  // seconds; the murmur clip is 4 s with soft ends
  static constexpr float kMurmurVolume = 0.22f;

 private:
  bool ballSeen_ = false;
  glm::vec3 ball_{0.0f};
  glm::vec3 ballStep_{0.0f};  // its move over the last frame
  int cheers_ = 0, groans_ = 0;
  double murmurAt_ = -1e9;
  bool cupHeard_ = false;
};

}  // namespace app::window
