#pragma once
// Builds "Player shop": the row of playable characters on a stage, a camera rig gliding along it,
// the name and diamond labels, the arrows, and the unlock and select controls.

namespace engine {
class Scene;
}

namespace game {

class ShopSceneBuilder final {
 public:
  // Price of one locked character, in diamonds.
  static constexpr int kCosts = 25;

  void Build(engine::Scene& scene) const;
};

}  // namespace game
