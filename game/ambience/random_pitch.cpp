/*
 * Finds the audio source once at start, then draws a new pitch for it on each Set.
 */
#include "game/ambience/random_pitch.h"

#include "engine/scene/engine.h"
#include "engine/scene/game_object.h"

namespace game {

void RandomPitch::Start() { source_ = gameObject().GetComponent<engine::AudioSource>(); }

void RandomPitch::Set() {
  engine::AudioSource* s = source_.get();
  if (!s) return;
  s->pitch = engine().random().Range(min, max);
}

}  // namespace game
