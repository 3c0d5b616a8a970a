#pragma once
// The roof over a match's crowd, drawn by the window only: it rises from an edge above the
// first seat rows to the top of a wall behind the last. From the serve camera its edge runs just
// under the window's top and hides the back rows that edge would otherwise cut; from lower down
// the crowd is seen sitting under it. It is no part of the scene: nothing the game computes, steps
// or records sees it.

#include <vector>

#include <glm/glm.hpp>

namespace engine {
class Scene;
}

namespace app::window {

class StandRoof {
 public:
  // A box of the roof: its world matrix for the unit box (centred, 1 × 1 × 1) and its colour.
  struct Piece {
    glm::mat4 model{1.0f};
    glm::vec3 size{1.0f};
    glm::vec4 colour{1.0f};
  };

  // The roof's pieces over the seat rows of the scene's crowd; none when the scene has no crowd.
  static std::vector<Piece> Pieces(engine::Scene& scene);
};

}  // namespace app::window
