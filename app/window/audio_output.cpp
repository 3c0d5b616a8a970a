/*
 * Plays sounds through an SDL audio device whose callback pulls samples from a mixer. Open has to
 * succeed before Play does anything, and it also settles the rate at which clips are synthesized.
 * SDL runs Callback on its own thread while Play runs on the caller's, so the mixer they share is
 * touched by Play only under the device lock.
 */
#include "app/window/audio_output.h"

#include <cstdlib>
#include <filesystem>

#include "app/window/sound_synth.h"
#include "engine/core/console.h"

namespace app::window {

AudioOutput::~AudioOutput() {
  // Closing the device first ends the callbacks, which use mixer_, before the members are
  // destroyed.
  if (device_) SDL_CloseAudioDevice(device_);
  if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOutput::SoundDevicePresent() {
  // A driver chosen by hand is the user's call; else a sound server or a sound card must be there
  // (probing for them through the sound library fills the terminal with its errors).
  if (const char* driver = std::getenv("SDL_AUDIODRIVER"); driver && *driver) return true;
  if (std::getenv("PULSE_SERVER")) return true;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::filesystem::path dir(runtime);
    std::error_code ec;
    if (std::filesystem::exists(dir / "pulse" / "native", ec) || std::filesystem::exists(dir / "pipewire-0", ec))
      return true;
  }
  std::error_code ec;
  // With an error code a missing folder gives an empty loop, not an exception. A name such as
  // pcmC0D0p counts as a card, controlC0 does not.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec))
    if (entry.path().filename().string().rfind("pcm", 0) == 0) return true;
  return false;
}

bool AudioOutput::Open() {
  if (!SoundDevicePresent()) {
    engine::Console::Error("window: no sound device found (no sound server, nothing in /dev/snd); playing without sound");
    return false;
  }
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
  // The device may choose its own rate and channel count, but not the sample format, because
  // Callback writes floats.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (!device_) {
    engine::Console::Error(std::string("window: no sound device (") + SDL_GetError() + ")");
    return false;
  }
  rate_ = have.freq;
  channels_ = have.channels;
  // A new device starts paused. It is released only after rate_ and channels_ are stored, since
  // Callback divides by channels_.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOutput::Callback(void* self, Uint8* stream, int bytes) {
  auto* out = static_cast<AudioOutput*>(self);
  // For example, 4096 bytes in stereo are 1024 floats, or 512 frames.
  const int frames = bytes / static_cast<int>(sizeof(float)) / out->channels_;
  out->mixer_.Mix(reinterpret_cast<float*>(stream), frames, out->channels_);
}

void AudioOutput::Play(const std::vector<engine::SoundEvent>& events) {
  if (!device_ || events.empty()) return;
  for (const engine::SoundEvent& e : events) {
    if (e.volume <= 0.0f) continue;
    auto& clip = clips_[e.clip];
    // Synthesized on first use and before the lock is taken, so slow work does not hold up the
    // audio thread.
    if (!clip) clip = std::make_shared<const std::vector<float>>(SoundSynth::Synthesize(e.clip, rate_));
    SDL_LockAudioDevice(device_);
    mixer_.Play(clip, e.pitch, e.volume);
    SDL_UnlockAudioDevice(device_);
  }
}

}  // namespace app::window
