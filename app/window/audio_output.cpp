/*
 * Plays the frame's sounds through one SDL device. Open settles the sample rate and channel count,
 * after which SDL calls Callback on its own thread to have the mixer fill each buffer. Follow and
 * Play run on the frame's side and hand clips to the same mixer, so they lock the device around
 * each mixer call. Clips are kept by name, converted to the device's rate, which is why nothing is
 * loaded until a device is open.
 */
#include "app/window/audio_output.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

#include "app/window/sound_synth.h"
#include "app/window/wav_decoder.h"
#include "engine/core/console.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/scene/transform.h"
#include "framework/core/resources/audio_service.h"

namespace app::window {

namespace {
// The content's own recording of a clip, when the published sounds hold one under its name.
std::optional<std::vector<float>> PublishedSound(const std::string& clip, int rate) {
  // Left is the name SoundSynth::Resolve gives, right the published asset: a clip resolving to
  // "click" plays "btn_common". A missing or undecodable asset gives nullopt, and Play then
  // synthesizes the clip.
  static const std::pair<const char*, const char*> kNames[] = {
      {"bounce", "ball_bounce"}, {"click", "btn_common"}, {"score", "point_won"}, {"lose", "point_lost"}};
  for (const auto& [name, asset] : kNames) {
    if (SoundSynth::Resolve(clip) != name) continue;
    const auto bytes = framework::AudioService::Instance().Clip(asset);
    return bytes ? WavDecoder::Decode(*bytes, rate) : std::nullopt;
  }
  return std::nullopt;
}
}  // namespace

// Closing the device ends the callbacks, so it has to happen before mixer_ is destroyed. The
// subsystem check covers an Open that never got as far as starting SDL audio.
AudioOutput::~AudioOutput() {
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
    // With an error code, a folder that cannot be read counts as absent instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists(dir / "pulse" / "native", ec) || std::filesystem::exists(dir / "pipewire-0", ec))
      return true;
  }
  std::error_code ec;
  // A missing /dev/snd gives an empty iteration. Only PCM nodes such as pcmC0D0p count, not
  // control or timer nodes.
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
  // Rate and channel count may differ from the request, so they are read back from `have`. The
  // format may not, so the callback can rely on float samples.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (!device_) {
    engine::Console::Error(std::string("window: no sound device (") + SDL_GetError() + ")");
    return false;
  }
  rate_ = have.freq;
  channels_ = have.channels;
  // SDL opens devices paused. Playback starts only now because the callback divides by channels_.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOutput::Callback(void* self, Uint8* stream, int bytes) {
  auto* out = static_cast<AudioOutput*>(self);
  // For 4096 bytes in stereo: 4096 / 4 / 2 = 512 frames.
  const int frames = bytes / static_cast<int>(sizeof(float)) / out->channels_;
  out->mixer_.Mix(reinterpret_cast<float*>(stream), frames, out->channels_);
}

// A sound 6 to the right and 10 ahead gets pan 6 / 12 = 0.5; at distance 40 the gain is 1 / (1 +
// 1) = 0.5. The floor of 1 on the forward distance prevents a division by zero for a sound
// directly beside the listener.
glm::vec2 AudioOutput::Placement(const glm::vec3& at, const glm::vec3& eye, const glm::vec3& forward,
                                  const glm::vec3& right) {
  const glm::vec3 d = at - eye;
  const float across = glm::dot(d, right), ahead = std::max(std::abs(glm::dot(d, forward)), 1.0f);
  // Full to one side at about 50° off the line of sight.
  const float pan = std::clamp(across / (ahead * 1.2f), -1.0f, 1.0f);
  const float gain = 1.0f / (1.0f + 0.025f * glm::length(d));
  return {pan, gain};
}

void AudioOutput::Follow(engine::Engine& eng) {
  // Stays false when no camera is enabled; placed sounds then play centred and without distance
  // loss.
  listening_ = false;
  for (const engine::Camera* camera : eng.scene().FindObjectsOfType<engine::Camera>()) {
    if (!camera->enabled()) continue;
    const engine::Transform& t = camera->transform();
    eye_ = t.position();
    forward_ = t.forward();
    right_ = t.right();
    listening_ = true;
    break;
  }
  if (!device_) return;
  cueEvents_.clear();
  cues_.Update(eng, cueEvents_);
  // The module's requests for the content's own sounds, by their published names.
  framework::AudioService& published = framework::AudioService::Instance();
  const framework::AudioService::Requests requests = published.TakeRequests();
  // Stopping comes before the new requests, so sounds asked for in the same frame survive it.
  if (requests.stopAll) {
    SDL_LockAudioDevice(device_);
    mixer_.StopAll();
    SDL_UnlockAudioDevice(device_);
  }
  for (const std::string& name : requests.play) {
    // The prefix keeps these entries apart from those of Play, where the same name may hold a
    // synthesized clip.
    auto& clip = clips_["published:" + name];
    if (!clip) {
      const auto bytes = published.Clip(name);
      auto samples = bytes ? WavDecoder::Decode(*bytes, rate_) : std::nullopt;
      // A failed load is stored as an empty clip, so it is not tried again on each request.
      clip = std::make_shared<const std::vector<float>>(samples ? std::move(*samples) : std::vector<float>());
    }
    SDL_LockAudioDevice(device_);
    mixer_.Play(clip, 1.0f, published.volume() * eng.audio().volume());
    SDL_UnlockAudioDevice(device_);
  }
  Play(cueEvents_);
}

void AudioOutput::Play(const std::vector<engine::SoundEvent>& events) {
  if (!device_ || events.empty()) return;
  for (const engine::SoundEvent& e : events) {
    if (e.volume <= 0.0f) continue;
    auto& clip = clips_[e.clip];
    if (!clip) {
      auto published = PublishedSound(e.clip, rate_);
      clip = std::make_shared<const std::vector<float>>(published ? std::move(*published)
                                                                   : SoundSynth::Synthesize(e.clip, rate_));
    }
    // Pan in x, gain in y: centred at full gain unless the event is placed.
    glm::vec2 placed(0.0f, 1.0f);
    if (e.placed && listening_) placed = Placement(e.position, eye_, forward_, right_);
    // Loading happens before the lock, so the audio thread waits only for the mixer call.
    SDL_LockAudioDevice(device_);
    mixer_.Play(clip, e.pitch, e.volume * placed.y, placed.x);
    SDL_UnlockAudioDevice(device_);
  }
}

}  // namespace app::window
