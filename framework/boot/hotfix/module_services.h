#pragma once
// The host services the game-logic module reaches through its `framework` table. The boot code
// fills them in; an absent function makes the matching module call fail with an error (the module
// is told, the host goes on). The event members start out on the application's event bus and the
// timer members on the frame's timers (platform::TimerService::Main()).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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
