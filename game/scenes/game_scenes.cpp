#include "game/scenes/game_scenes.h"

#include "engine/scene/engine.h"
#include "game/scenes/dance_scene_builder.h"
#include "game/scenes/match_scene_builder.h"
#include "game/scenes/shop_scene_builder.h"
#include "game/shared/scene_names.h"

namespace game {

void GameScenes::Register(engine::Engine& eng) {
  eng.physics().SetGravity({0.0f, kGravity, 0.0f});
  auto& scenes = eng.scenes();
  scenes.Register(std::string(SceneNames::Game), [](engine::Scene& s) { MatchSceneBuilder().Build(s, false); });
  scenes.Register(std::string(SceneNames::Bonus), [](engine::Scene& s) { MatchSceneBuilder().Build(s, true); });
  scenes.Register(std::string(SceneNames::Dance), [](engine::Scene& s) { DanceSceneBuilder().Build(s); });
  scenes.Register(std::string(SceneNames::PlayerShop), [](engine::Scene& s) { ShopSceneBuilder().Build(s); });
}

}  // namespace game
