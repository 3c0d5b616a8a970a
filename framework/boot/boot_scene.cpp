/*
 * Registers a builder that assembles the boot object each time the scene is built. Start-up is
 * only bound to a route of the container here; nothing runs it until that route is invoked.
 */
#include "framework/boot/boot_scene.h"

#include <memory>

#include "engine/anim/audio_source.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_manager.h"
#include "framework/boot/game_bootstrap.h"
#include "framework/boot/game_logic_main_event.h"
#include "framework/boot/game_main.h"
#include "framework/boot/game_start_music.h"
#include "framework/boot/service_container.h"

namespace framework {

void BootScene::Register(engine::SceneManager& scenes, BootEnvironment* environment) {
  scenes.Register(std::string(kName), [environment](engine::Scene& scene) {
    engine::GameObject* boot = scene.CreateObject("GameMain");
    // GameMain first: it is the instance the others find when they start.
    auto* gm = boot->AddComponent<GameMain>();
    // With a null environment GameMain keeps its own default settings.
    if (environment) gm->Apply(environment->settings);
    auto* music = boot->AddComponent<engine::AudioSource>();
    music->clip = kStartMusicClip;
    boot->AddComponent<GameStartMusic>();
    boot->AddComponent<GameLogicMainEvent>();
    auto* container = boot->AddComponent<ServiceContainer>();
    // Shared ownership keeps the bootstrap alive inside the bound handler after this builder
    // returns, and lets std::function copy the lambda.
    auto bootstrap = std::make_shared<GameBootstrap>(environment);
    container->Bind(std::string(ServiceContainer::kStartRoute), [bootstrap] { bootstrap->Bootstrap(); });
  });
}

}  // namespace framework
