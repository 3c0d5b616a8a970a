#pragma once
// Builds "Player shop": the row of playable characters on a stage, a camera rig gliding along it,
// the name and diamond labels, the arrows, and the unlock and select controls.

#include <map>
#include <string>

#include "game/tuning/shop_tuning.h"

namespace engine {
class Scene;
}

namespace game {

class ShopSceneBuilder final {
 public:
  // `liveNames`: the names of the live characters, by index.
  explicit ShopSceneBuilder(ShopTuning tuning = {}, std::map<int, std::string> liveNames = {})
      : tuning_(tuning), liveNames_(std::move(liveNames)) {}

  void Build(engine::Scene& scene) const;

 private:
  ShopTuning tuning_;
  std::map<int, std::string> liveNames_;
};

}  // namespace game
