#pragma once
// The bonus round's target, carried by the opponent: every ball it reaches shatters it.

#include "engine/anim/animator.h"
#include "engine/scene/component.h"
#include "engine/scene/prefab.h"
#include "engine/scene/ref.h"

namespace game {

class Target final : public engine::Component {
 public:
  engine::PrefabRef brokenTarget;         // the shattered target
  engine::Ref<engine::Animator> anim;     // trigger "Hit"

  void Hit();
};

}  // namespace game
