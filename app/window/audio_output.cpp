#include "app/window/audio_output.h"

#include "app/window/sound_synth.h"
#include "engine/core/console.h"

namespace app::window {

AudioOutput::~AudioOutput() {
  if (device_) SDL_CloseAudioDevice(device_);
  if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOutput::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    engine::Console::Error(std::string("window: no sound (") + SDL_GetError() + ")");
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = &AudioOutput::Callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (!device_) {
    engine::Console::Error(std::string("window: no sound device (") + SDL_GetError() + ")");
    return false;
  }
  rate_ = have.freq;
  channels_ = have.channels;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOutput::Callback(void* self, Uint8* stream, int bytes) {
  auto* out = static_cast<AudioOutput*>(self);
  const int frames = bytes / static_cast<int>(sizeof(float)) / out->channels_;
  out->mixer_.Mix(reinterpret_cast<float*>(stream), frames, out->channels_);
}

void AudioOutput::Play(const std::vector<engine::SoundEvent>& events) {
  if (!device_ || events.empty()) return;
  for (const engine::SoundEvent& e : events) {
    if (e.volume <= 0.0f) continue;
    auto& clip = clips_[e.clip];
    if (!clip) clip = std::make_shared<const std::vector<float>>(SoundSynth::Synthesize(e.clip, rate_));
    SDL_LockAudioDevice(device_);
    mixer_.Play(clip, e.pitch, e.volume);
    SDL_UnlockAudioDevice(device_);
  }
}

}  // namespace app::window
