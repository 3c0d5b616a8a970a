#pragma once
// The host services the game-logic module reaches through its `framework` table. The boot code
// fills them in; an absent function makes the matching module call fail with an error (the module
// is told, the host goes on). The event members start out on the application's event bus and the
// timer members on the frame's timers (platform::TimerService::Instance()).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace framework {

struct ModuleServices {
  using Listener = std::function<void(const std::optional<std::string>& payload)>;

  ModuleServices();

  // The language the player chose in the settings; empty when none, and the module then asks
  // converLanguage.
  std::string languageSetting;
  // The language code for the device's system language (the localization's ConverLanguage; sic,
  // as the module calls it).
  std::function<std::string()> converLanguage;
  std::function<void(const std::string& code, bool isLocal)> setLanguage;
  std::function<std::string(const std::string& key)> getText;

  // Loads a scene by name; false when no scene has that name.
  std::function<bool(const std::string& sceneName)> loadScene;
  // The content of a text asset from the resource manager; none when no asset has that name.
  std::function<std::optional<std::string>(const std::string& assetName)> loadText;

  // The text of an asset, loaded over later frames: the callback runs once, with none when no asset
  // has that name.
  std::function<void(const std::string& assetName, std::function<void(const std::optional<std::string>&)>)> loadTextAsync;
  // Drops a loaded asset (the next load reads it again).
  std::function<void(const std::string& assetName)> unloadAsset;
  // The icon map's entry for a key; none when it has none.
  std::function<std::optional<std::string>(const std::string& key)> icon;

  // The play download (the resource list's files for play): starts it, reporting its progress (0 to
  // about 0.95 of the bytes, and KB/s); false when there is no resource update to ask. Its end is
  // the event "EVENT_UPDATESUCCESSONGAMING"; from then on its bundles' assets load by name.
  std::function<bool(std::function<void(double progress, double speed)> progress)> startPlayDownload;
  std::function<void()> stopPlayDownload;
  // The last progress reported: (progress, KB/s).
  std::function<std::pair<double, double>()> playDownloadProgress;

  // Sounds of the live content, by asset name: play (false when no such sound is published), stop
  // every sound, the volume (0 to 1).
  std::function<bool(const std::string& soundName)> playSound;
  std::function<void()> stopSounds;
  std::function<void(double volume)> setVolume;

  // The module's tuning experiment over the published tuning.json (none ends it): answers the keys
  // taken and the faults of the keys refused.
  std::function<std::pair<std::vector<std::string>, std::vector<std::string>>(const std::optional<std::string>& json)>
      setTuning;

  // A one-shot timer in seconds of real time; answers an id for cancelDelay.
  std::function<uint64_t(double seconds, std::function<void()> callback)> delay;
  std::function<void(uint64_t id)> cancelDelay;

  // Broadcast on the event bus; a payload is carried as a text (none for no payload).
  std::function<void(const std::string& key, const std::optional<std::string>& payload)> broadcast;
  // Listens on the event bus; a payload that is not a text reaches the listener as none. Answers
  // the function that ends the listening.
  std::function<std::function<void()>(const std::string& key, Listener listener)> listen;
};

}  // namespace framework
