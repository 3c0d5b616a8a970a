#pragma once
// A particle emitter seen as state: playing or not, and how often it was started. The window
// draws simple particles from `kind` and `color`.

#include <string>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class ParticleSystem final : public Component {
 public:
  std::string kind = "dust";
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  // Plays by itself when its object starts (effects that are spawned).
  bool playOnAwake = false;

  void Play();
  void Stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }
  int playCount() const { return playCount_; }
  double startedAt() const { return startedAt_; }

  void Start() override {
    if (playOnAwake) Play();
  }

 private:
  bool playing_ = false;
  int playCount_ = 0;
  double startedAt_ = -1.0;
};

}  // namespace engine
