#pragma once
// Registers the game's scenes with an engine and applies the game's engine configuration.

namespace engine {
class Engine;
}

namespace game {

class GameScenes {
 public:
  // World gravity of the game, before any shot changes it.
  static constexpr float kGravity = -25.0f;

  static void Register(engine::Engine& engine);
};

}  // namespace game
