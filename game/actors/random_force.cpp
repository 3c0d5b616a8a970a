/*
 * Scales the stored force once, then pushes the body along a random vector.
 */
#include "game/actors/random_force.h"

#include "engine/physics/rigid_body.h"
#include "engine/scene/engine.h"
#include "engine/scene/game_object.h"

namespace game {

float RandomForce::GetRandom() { return engine().random().Range(-1.0f, 1.0f); }

void RandomForce::Start() {
  force *= engine().random().Range(0.7f, 1.4f);
  // Separate statements fix the draw order; as constructor arguments it would be unspecified.
  const float x = GetRandom();
  const float y = GetRandom();
  const float z = GetRandom();
  if (auto* rb = gameObject().GetComponent<engine::RigidBody>()) rb->AddForce(engine::Vec3(x, y, z) * force);
}

}  // namespace game
