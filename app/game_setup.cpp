/*
 * Passes scene registration and the life cycle of the advertising services on to the code that
 * does the work.
 */
#include "app/game_setup.h"

#include "engine/scene/engine.h"
#include "game/scenes/game_scenes.h"
#include "services/ads/ads_setup.h"

namespace app {

void RegisterScenes(engine::Engine& engine) { game::GameScenes::Register(engine); }

bool StartServices(engine::Engine& engine, bool headless, std::string& error) {
  // Options not set here keep their defaults.
  services::AdsSetup::Options ads;
  ads.dataDir = engine.options().dataDir;
  ads.network.steppedClock = headless;
  return services::AdsSetup::Configure(ads, error);
}

void PumpServices(double frameSeconds) { services::AdsSetup::Pump(frameSeconds); }

void StopServices() { services::AdsSetup::Shutdown(); }

}  // namespace app
