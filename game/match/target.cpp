/*
 * Starts the hit animation and spawns the shattered prefab where the target stands, skipping
 * whichever is unset.
 */
#include "game/match/target.h"

#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace game {

void Target::Hit() {
  if (anim) anim->SetTrigger("Hit");
  if (brokenTarget) scene().Instantiate(*brokenTarget, transform().position());
}

}  // namespace game
