/*
 * Registers one building function for each scene name and sets the gravity they share. Nothing is
 * built here: each function runs when its scene is loaded and first calls live, which refreshes
 * the characters from the assets and the store.
 */
#include "game/scenes/game_scenes.h"

#include <map>
#include <string>

#include "engine/scene/engine.h"
#include "game/live/live_content.h"
#include "game/scenes/dance_scene_builder.h"
#include "game/scenes/match_scene_builder.h"
#include "game/scenes/shop_scene_builder.h"
#include "game/shared/scene_names.h"

namespace game {

void GameScenes::Register(engine::Engine& eng) {
  eng.physics().SetGravity({0.0f, kGravity, 0.0f});
  auto& scenes = eng.scenes();
  // The live content is read as each scene is built: a publication takes effect at the next one.
  auto live = [](engine::Scene& s) -> LiveContent& {
    LiveContent& content = LiveContent::Inst();
    content.RefreshCharacters(s.engine().assets(), s.engine().prefs());
    return content;
  };
  auto match = [live](bool bonus) {
    // Current() is called inside the inner function so that each load sees the latest content.
    // live and bonus are captured by value because match has returned by then.
    return [live, bonus](engine::Scene& s) { MatchSceneBuilder(live(s).Current()).Build(s, bonus); };
  };
  scenes.Register(std::string(SceneNames::Game), match(false));
  scenes.Register(std::string(SceneNames::Bonus), match(true));
  scenes.Register(std::string(SceneNames::Dance), [live](engine::Scene& s) {
    // Called for its refresh alone; the dance builder takes no content.
    live(s);
    DanceSceneBuilder().Build(s);
  });
  scenes.Register(std::string(SceneNames::PlayerShop), [live](engine::Scene& s) {
    LiveContent& content = live(s);
    // Copied into a map ordered by character index, then moved into the builder.
    std::map<int, std::string> names;
    for (const auto& [index, c] : content.characters()) names[index] = c.name;
    ShopSceneBuilder(content.Current().shop, std::move(names)).Build(s);
  });
}

}  // namespace game
