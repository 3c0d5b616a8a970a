/*
 * Schedules the removal of its own object once, at start.
 */
#include "game/ambience/lifetime.h"

#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace game {

void Lifetime::Start() { scene().Destroy(&gameObject(), lifetime); }

}  // namespace game
