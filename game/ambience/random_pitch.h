#pragma once
// Gives the sound on its object a fresh random pitch before each play.

#include "engine/anim/audio_source.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace game {

class RandomPitch final : public engine::Component {
 public:
  // Lowest pitch Set may give.
  float min = 0.9f;
  // Highest pitch Set may give.
  float max = 1.1f;

  // The source's pitch becomes uniform in [min, max]. Nothing before Start or without a source.
  void Set();

  // The audio source on this object, found when the component starts.
  engine::AudioSource* source() const { return source_.get(); }

  void Start() override;

 private:
  engine::Ref<engine::AudioSource> source_;
};

}  // namespace game
