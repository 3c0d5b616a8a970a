#include "app/game_setup.h"

#include "engine/scene/engine.h"
#include "game/scenes/game_scenes.h"

namespace app {

void RegisterScenes(engine::Engine& engine) { game::GameScenes::Register(engine); }

void PumpServices() {}

}  // namespace app
