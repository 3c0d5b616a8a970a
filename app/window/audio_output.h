#pragma once
// The sound device: plays the frame's sound events, synthesizing each clip once. Without a
// device (none present, or the window is silent) it plays nothing and the game runs on.

#include <SDL.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/window/sound_mixer.h"
#include "engine/anim/sound_event.h"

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
  // Starts the sounds of one frame; their volumes already include the listener's.
  void Play(const std::vector<engine::SoundEvent>& events);

 private:
  static void Callback(void* self, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 48000;
  int channels_ = 2;
  SoundMixer mixer_;
  std::unordered_map<std::string, std::shared_ptr<const std::vector<float>>> clips_;
};

}  // namespace app::window
