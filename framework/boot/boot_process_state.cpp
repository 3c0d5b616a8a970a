#include "framework/boot/boot_process_state.h"

#include "framework/boot/game.h"
#include "framework/boot/game_main.h"
#include "framework/boot/game_start_entity.h"
#include "framework/boot/hotfix/faker_tools.h"
#include "framework/boot/hotfix/hotfix.h"
#include "framework/boot/icon_helper.h"
#include "framework/core/event/app_event.h"
#include "framework/core/resources/resources_mgr_service.h"
#include "framework/core/update/asset_bundle_define.h"
#include "platform/io/one_thread_synchronization_context.h"
#include "platform/io/timer_service.h"
#include "platform/uikit/ui_system.h"

namespace framework {

void BootProcessState::Reset() {
  GameStartEntity::ResetForTests();
  Hotfix::ResetForTests();
  FakerTools::ResetForTests();
  ResourcesMgrService::ResetForTests();
  AssetBundleDefine::ServerResourcesRootPath.clear();
  Game::Close();
  GameMain::ResetForTests();
  IconHelper::IconMapping.clear();
  AppEvent::Reset();
  platform::uikit::UiSystem::ResetMain();
  platform::TimerService::ResetMain();
  platform::OneThreadSynchronizationContext::ResetForTests();
}

}  // namespace framework
