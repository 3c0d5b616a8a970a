#pragma once
// Builds "Dance scene": the two dancers on a stage recoloured by the result, the results panel with
// title, score and timer bar, and the tournament panel with the eight-player bracket (pictures of
// eight off-stage bracket characters), the player's marker, the cup view and the bonus button.

namespace engine {
class Scene;
}

namespace game {

class DanceSceneBuilder final {
 public:
  void Build(engine::Scene& scene) const;
};

}  // namespace game
