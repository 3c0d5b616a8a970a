#include "game/scenes/game_scenes.h"

#include "engine/scene/engine.h"
#include "game/live/live_content.h"
#include "game/scenes/dance_scene_builder.h"
#include "game/scenes/match_scene_builder.h"
#include "game/scenes/scene_names.h"
#include "game/scenes/shop_scene_builder.h"

namespace game {

void GameScenes::Register(engine::Engine& eng) {
  eng.physics().SetGravity({0.0f, kGravity, 0.0f});
  auto& scenes = eng.scenes();
  // The live tuning is read as each scene is built: a publication takes effect at the next one.
  auto match = [](bool bonus) {
    return [bonus](engine::Scene& s) { MatchSceneBuilder(LiveContent::Inst().Current()).Build(s, bonus); };
  };
  scenes.Register(std::string(SceneNames::Game), match(false));
  scenes.Register(std::string(SceneNames::Bonus), match(true));
  scenes.Register(std::string(SceneNames::Dance), [](engine::Scene& s) { DanceSceneBuilder().Build(s); });
  scenes.Register(std::string(SceneNames::PlayerShop),
                  [](engine::Scene& s) { ShopSceneBuilder(LiveContent::Inst().Current().shop).Build(s); });
}

}  // namespace game
