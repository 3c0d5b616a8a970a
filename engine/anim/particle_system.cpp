/*
 * Starts the emitter; a repeated Play counts again and restamps the start.
 */
#include "engine/anim/particle_system.h"

#include "engine/scene/engine.h"

namespace engine {

void ParticleSystem::Play() {
  playing_ = true;
  ++playCount_;
  startedAt_ = engine().time().time();
}

}  // namespace engine
