/*
 * Advances the services, then the start-up if present, then the engine, by the same seconds.
 */
#include "app/app_frame.h"

#include "app/boot_start.h"
#include "app/game_setup.h"
#include "engine/scene/engine.h"

namespace app {

void AppFrame::Run(double seconds) {
  PumpServices(seconds);
  if (boot_) boot_->Pump(seconds);
  engine_.RunFrame(seconds);
}

}  // namespace app
