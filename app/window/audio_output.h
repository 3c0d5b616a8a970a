#pragma once
// The sound device: plays the frame's sound events, each clip from the published sound of its
// name when the content has one, else synthesized, once. A placed sound is panned by where it is
// seen from the camera and a little softer far away. Without a device (none present, or the
// window is silent) it plays nothing and the game runs on.

#include <SDL.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "app/window/sound_cues.h"
#include "app/window/sound_mixer.h"
#include "engine/anim/sound_event.h"

namespace engine {
class Engine;
}

namespace app::window {

class AudioOutput {
 public:
  AudioOutput() = default;
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the default device; false (with a logged reason) when there is none.
  bool Open();
  bool open() const { return device_ != 0; }
  // A sound server or card is there to open.
  static bool SoundDevicePresent();
  // Takes the listener's place from the scene's camera, starts the window's own cues of the frame
  // (SoundCues) and what the module asked of the content's sounds; once per drawn frame.
  void Follow(engine::Engine& engine);
  // Starts the sounds of one frame; their volumes already include the listener's.
  void Play(const std::vector<engine::SoundEvent>& events);
  // The pan (−1 … 1) and gain of a sound at `at` heard from a listener at `eye` facing
  // `forward`, with `right` to its right.
  static glm::vec2 Placement(const glm::vec3& at, const glm::vec3& eye, const glm::vec3& forward, const glm::vec3& right);

 private:
  static void Callback(void* self, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 48000;
  int channels_ = 2;
  SoundMixer mixer_;
  SoundCues cues_;
  std::vector<engine::SoundEvent> cueEvents_;
  bool listening_ = false;
  glm::vec3 eye_{0.0f}, forward_{0.0f, 0.0f, 1.0f}, right_{1.0f, 0.0f, 0.0f};
  std::unordered_map<std::string, std::shared_ptr<const std::vector<float>>> clips_;
};

}  // namespace app::window
