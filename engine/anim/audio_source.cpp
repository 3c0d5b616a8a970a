/*
 * Turns a play into a queued audio event, its volume the source's own times the listener's global
 * one.
 */
#include "engine/anim/audio_source.h"

#include "engine/scene/engine.h"
#include "engine/scene/transform.h"

namespace engine {

void AudioSource::Play() {
  ++playCount_;
  lastPlayedAt_ = engine().time().time();
  lastPitch_ = pitch;
  engine().audioEvents().push_back({clip, pitch, volume * engine().audio().volume(), transform().position(), true});
}

}  // namespace engine
