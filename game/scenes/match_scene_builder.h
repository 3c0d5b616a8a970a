#pragma once
// Builds a match scene: "Game scene", or "Bonus" (the same scene with the bonus flag set and a
// target carried by the opponent).

#include "game/scenes/match_scene_values.h"
#include "game/tuning/tuning.h"

namespace engine {
class Scene;
}

namespace game {

class MatchSceneBuilder {
 public:
  explicit MatchSceneBuilder(Tuning tuning = {}) : tuning_(std::move(tuning)) {}
  explicit MatchSceneBuilder(MatchSceneValues values) { tuning_.match = std::move(values); }

  void Build(engine::Scene& scene, bool bonus) const;
  const MatchSceneValues& values() const { return tuning_.match; }

 private:
  Tuning tuning_;
};

}  // namespace game
