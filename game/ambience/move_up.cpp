/*
 * Scales each step by frame time, so the drift speed does not depend on frame rate.
 */
#include "game/ambience/move_up.h"

#include "engine/scene/engine.h"
#include "engine/scene/transform.h"

namespace game {

void MoveUp::Update() {
  engine::Transform& t = transform();
  t.SetPosition(t.position() + t.up() * (engine().time().deltaTime() * speed));
}

}  // namespace game
