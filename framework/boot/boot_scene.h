#pragma once
// The boot scene: one boot object ("GameMain") carrying GameMain (configured from the
// environment's settings), the service container (its route "bootstrap://start" bound to
// GameBootstrap::Bootstrap), the start music and GameLogicMainEvent. It survives scene loads.

#include <string_view>

#include "framework/boot/boot_environment.h"

namespace engine {
class SceneManager;
}

namespace framework {

class BootScene {
 public:
  BootScene() = delete;

  static constexpr std::string_view kName = "Boot scene";
  static constexpr const char* kStartMusicClip = "Audio/start_music";

  // Registers the builder under kName. The environment must outlive every scene built from it.
  static void Register(engine::SceneManager& scenes, BootEnvironment* environment);
};

}  // namespace framework
