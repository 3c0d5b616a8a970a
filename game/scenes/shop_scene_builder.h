#pragma once
// Builds "Player shop": the row of playable characters on a stage, a camera rig gliding along it,
// the name and diamond labels, the arrows, and the unlock and select controls.

#include "game/tuning/shop_tuning.h"

namespace engine {
class Scene;
}

namespace game {

class ShopSceneBuilder final {
 public:
  explicit ShopSceneBuilder(ShopTuning tuning = {}) : tuning_(tuning) {}

  void Build(engine::Scene& scene) const;

 private:
  ShopTuning tuning_;
};

}  // namespace game
