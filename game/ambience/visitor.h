#pragma once
// One spectator of the stands: the parts its spawner dresses and animates. It has no per-frame
// work of its own, so a full stand costs nothing between points.

#include "engine/anim/animator.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"

namespace game {

class Visitor final : public engine::Component {
 public:
  // Body: integer "Type", floats "CheeringType" and "SadType", triggers "Cheer" and "Sad".
  engine::Ref<engine::Animator> anim;
  // The eyes' animation.
  engine::Ref<engine::Animator> eyes;
  // Body renderer; slots 0 pants, 1 shirt, 2 skin, 3 shoes.
  engine::Ref<engine::MeshRenderer> rend;
  // The hat, with its own renderer; removed at seating when the spectator wears none.
  engine::Ref<engine::GameObject> hat;
};

}  // namespace game
