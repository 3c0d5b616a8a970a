#pragma once
// Builds a match scene: "Game scene", or "Bonus" (the same scene with the bonus flag set and a
// target carried by the opponent).

#include "game/scenes/match_scene_values.h"

namespace engine {
class Scene;
}

namespace game {

class MatchSceneBuilder {
 public:
  explicit MatchSceneBuilder(MatchSceneValues values = {}) : values_(std::move(values)) {}

  void Build(engine::Scene& scene, bool bonus) const;
  const MatchSceneValues& values() const { return values_; }

 private:
  MatchSceneValues values_;
};

}  // namespace game
