/*
 * Enters the collider into the engine's physics world on Awake and takes it out on OnDestroy.
 */
#include "engine/physics/collider.h"

#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"

namespace engine {

void Collider::Awake() { engine().physics().Add(this); }
void Collider::OnDestroy() { engine().physics().Remove(this); }

}  // namespace engine
