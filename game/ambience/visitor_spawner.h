#pragma once
// The crowd of the stands. Seats spectators when the scene starts, fuller the further the player
// is in the tournament, and makes the whole crowd cheer or despair at the end of each point.
// All the work happens at scene start and at the two reactions; nothing runs per frame.

#include <string_view>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/prefab.h"
#include "engine/scene/ref.h"

namespace game {

class VisitorSpawner final : public engine::Component {
 public:
  // Spectator template; carries a Visitor.
  engine::PrefabRef visitor;
  // One anchor per row of seats; the anchor's position is the row's first seat.
  std::vector<engine::Ref<engine::GameObject>> rows;
  // Seats of the even rows (0, 2, …); odd rows hold one seat less.
  int numRow = 10;
  // Distance between neighbouring seats; seats run from the anchor toward decreasing x.
  float space = 1.0f;
  // Largest sideways jitter of a spectator.
  float randomPos = 0.1f;
  // Orientation of every spectator, degrees about x, y and z.
  engine::Vec3 rotation{0.0f};
  // Scale factor of a child spectator.
  float kidSize = 0.7f;
  // Height added to a child's seat.
  float kidOffset = 0.2f;
  // Choices of clothes, skin and hat; an empty list leaves the template's material in place.
  std::vector<engine::MaterialRef> pants;
  std::vector<engine::MaterialRef> shirts;
  std::vector<engine::MaterialRef> skinTones;
  std::vector<engine::MaterialRef> shoes;
  std::vector<engine::MaterialRef> hats;

  // The crowd's reaction to a point the player won, respectively lost: every spectator gets a
  // blend of 0, 0.5 or 1, drawn one by one in seating order, and the reaction's trigger.
  void Cheer();
  void Disbelief();

  // A seat stays empty with one chance in this; fixed when the spawner is created.
  int visitorChance() const { return visitorChance_; }
  // Body controllers of the seated spectators, in seating order.
  const std::vector<engine::Ref<engine::Animator>>& anims() const { return anims_; }

  void Awake() override;
  void Start() override;

 private:
  void Seat(const engine::Vec3& rowAnchor, int seat);
  void React(std::string_view blend, std::string_view trigger);

  int visitorChance_ = 2;
  std::vector<engine::Ref<engine::Animator>> anims_;
};

}  // namespace game
