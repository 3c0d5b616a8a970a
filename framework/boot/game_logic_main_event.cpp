/*
 * Subscribes to one event key at start and writes the type name and address of each broadcast
 * payload to the debug log, or "none" for an empty payload, until the component is destroyed.
 */
#include "framework/boot/game_logic_main_event.h"

#include <cstdio>

#include "framework/boot/boot_format.h"
#include "framework/core/event/app_event.h"
#include "framework/core/frame_define.h"
#include "framework/core/log/log.h"

namespace framework {

void GameLogicMainEvent::Start() {
  Log::Debug("Game logic main event....");
  receipt_ = AppEvent::OnEvent(FrameDefine::KEY_REGISTER_EVENT, MakeEventAction([](const ObjectRef& payload) {
                                 char address[32];
                                 std::snprintf(address, sizeof address, "%p", payload.Address());
                                 const std::string shown = payload ? std::string(payload.Type().name()) + "@" + address
                                                                   : std::string("none");
                                 Log::Debug(BootFormat("自定义IL Method, Delegate注册 = {0}", {shown}));
                               }));
}

void GameLogicMainEvent::OnDestroy() {
  // The receipt is still empty if Start never ran; resetting it keeps a repeated call from
  // disposing twice.
  if (receipt_) receipt_->Dispose();
  receipt_.reset();
}

}  // namespace framework
