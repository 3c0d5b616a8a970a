#include "game/scenes/game_scenes.h"

#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "game/scenes/match_scene_builder.h"
#include "game/scenes/results_stand_in.h"
#include "game/scenes/scene_kit.h"
#include "game/scenes/scene_names.h"

namespace game {

namespace {
void BuildResults(engine::Scene& scene) {
  SceneKit kit(scene);
  engine::GameObject* cam = kit.Empty("Main Camera", nullptr, {0.0f, 2.0f, 6.0f});
  cam->transform().SetRotation(engine::Euler(10.0f, 180.0f, 0.0f));
  cam->AddComponent<engine::Camera>()->backgroundColor = {0.12f, 0.14f, 0.25f, 1.0f};
  engine::GameObject* root = kit.UiObject("Canvas", nullptr, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  auto* r = root->AddComponent<ResultsStandIn>();
  r->title = kit.UiText("Title", root, "", {0.5f, 0.6f}, {0, 0}, 120, {1, 1, 1, 1});
  r->score = kit.UiText("Score", root, "", {0.5f, 0.5f}, {0, 0}, 96, {1.0f, 0.82f, 0.25f, 1.0f});
}
}  // namespace

void GameScenes::Register(engine::Engine& eng) {
  eng.physics().SetGravity({0.0f, kGravity, 0.0f});
  auto& scenes = eng.scenes();
  scenes.Register(std::string(SceneNames::Game), [](engine::Scene& s) { MatchSceneBuilder().Build(s, false); });
  scenes.Register(std::string(SceneNames::Bonus), [](engine::Scene& s) { MatchSceneBuilder().Build(s, true); });
  scenes.Register(std::string(SceneNames::Dance), BuildResults);
  // The shop is not built yet: its button returns to the next match.
  scenes.Register(std::string(SceneNames::PlayerShop), [](engine::Scene& s) {
    BuildResults(s);
  });
}

}  // namespace game
