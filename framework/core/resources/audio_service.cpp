/*
 * Resolves sound names through the resource manager and queues play and stop requests until
 * TakeRequests collects them. One process-wide instance holds the queue, the volume and the play
 * count.
 */
#include "framework/core/resources/audio_service.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "framework/core/resources/res_asset.h"
#include "framework/core/resources/resources_mgr_service.h"

namespace framework {

namespace {
std::unique_ptr<AudioService>& Slot() {
  static std::unique_ptr<AudioService> slot = std::make_unique<AudioService>();
  return slot;
}
}  // namespace

AudioService& AudioService::Instance() { return *Slot(); }

// Destroys the old instance, so references taken from Instance() before this call dangle.
void AudioService::ResetForTests() { Slot() = std::make_unique<AudioService>(); }

std::optional<std::string> AudioService::Clip(std::string_view name) const {
  auto response = ResourcesMgrService::Instance().LoadAsset(name);
  if (!response || !response->Data()) return std::nullopt;
  const ResAsset& asset = *response->Data();
  // The match is exact and case-sensitive: ".WAV" is refused.
  if (asset.extension != ".wav" && asset.extension != ".ogg") return std::nullopt;
  return asset.bytes;
}

bool AudioService::Play(std::string_view name) {
  if (!Clip(name)) return false;
  pending_.play.emplace_back(name);
  ++plays_;
  return true;
}

void AudioService::StopAll() {
  pending_.stopAll = true;
  // Drops only plays queued before the stop; later ones join the same batch and start after it.
  // plays_ still counts the dropped ones.
  pending_.play.clear();
}

void AudioService::SetVolume(float volume) { volume_ = std::clamp(volume, 0.0f, 1.0f); }

// Hands over the batch and leaves an empty one, so no request is delivered twice.
AudioService::Requests AudioService::TakeRequests() { return std::exchange(pending_, {}); }

}  // namespace framework
