/*
 * Looks for a live ball every frame and faces it at the object's own height, which prevents
 * tilting.
 */
#include "game/ambience/rotate_referee.h"

#include "engine/scene/scene.h"
#include "engine/scene/transform.h"
#include "game/match/ball.h"

namespace game {

void RotateReferee::Update() {
  const Ball* chosen = nullptr;
  // With several live balls, the last one visited wins.
  scene().ForEachObjectOfType<Ball>([&](const Ball* b) {
    if (!b->inactive) chosen = b;
  });
  if (!chosen) return;
  const engine::Vec3 at = chosen->transform().position();
  transform().LookAt({at.x, transform().position().y, at.z}, lookMemo_);
}

}  // namespace game
