#include "app/window/stand_roof.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/scene.h"
#include "game/ambience/visitor_spawner.h"
#include "game/match/game_manager.h"

namespace app::window {

namespace {
// Heights of the roof's front edge and of the back wall's top; the edge sits a little in front
// of the first row, the wall two rows' depth behind the last.
constexpr float kFrontHeight = 2.2f, kBackHeight = 6.2f;
constexpr float kFrontAhead = 0.5f, kBackBehind = 2.0f;
constexpr float kThickness = 0.16f;
const glm::vec4 kEdgeColour{0.96f, 0.96f, 0.96f, 1.0f};
}  // namespace

std::vector<StandRoof::Piece> StandRoof::Pieces(engine::Scene& scene) {
  std::vector<Piece> pieces;
  const game::VisitorSpawner* crowd = scene.FindObjectOfType<game::VisitorSpawner>();
  if (!crowd || crowd->rows.empty() || !crowd->rows.front() || !crowd->rows.back()) return pieces;
  const game::GameManager* gm = scene.FindObjectOfType<game::GameManager>();
  const glm::vec4 colour = gm && gm->stadium ? gm->stadium->color : glm::vec4(0.16f, 0.26f, 0.42f, 1.0f);
  const glm::vec3 first = crowd->rows.front()->transform().position();
  const glm::vec3 last = crowd->rows.back()->transform().position();
  const float frontZ = first.z + kFrontAhead, backZ = last.z - kBackBehind;
  const float width = static_cast<float>(crowd->numRow) * crowd->space + 6.0f;
  auto box = [&](glm::vec3 centre, glm::vec3 size, glm::vec4 c, float pitch = 0.0f) {
    Piece p;
    p.size = size;
    p.model = glm::translate(glm::mat4(1.0f), centre) * glm::rotate(glm::mat4(1.0f), pitch, glm::vec3(1.0f, 0.0f, 0.0f)) *
              glm::scale(glm::mat4(1.0f), size);
    p.colour = c;
    pieces.push_back(p);
  };
  // The slab rises toward the back (−z): its near end is the lower one.
  const float run = frontZ - backZ, rise = kBackHeight - kFrontHeight;
  box({0.0f, 0.5f * (kFrontHeight + kBackHeight) + 0.1f, 0.5f * (frontZ + backZ)},
      {width, kThickness, std::sqrt(run * run + rise * rise)}, colour, std::atan2(rise, run));
  box({0.0f, kFrontHeight + 0.2f, frontZ}, {width, 0.4f, 0.14f}, kEdgeColour);
  box({0.0f, 0.5f * kBackHeight, backZ - 0.2f}, {width, kBackHeight, 0.4f}, colour);
  return pieces;
}

}  // namespace app::window
