#include "framework/boot/game_start_event.h"

#include "framework/boot/code_module.h"
#include "framework/boot/framework_start.h"
#include "framework/boot/game.h"
#include "framework/boot/game_main.h"
#include "framework/boot/game_start_entity.h"
#include "framework/boot/hotfix/faker_tools.h"
#include "framework/boot/hotfix/hotfix.h"
#include "framework/core/log/log.h"
#include "framework/core/resources/resources_mgr_service.h"
#include "platform/io/packaged_files.h"
#include "platform/uikit/ui_system.h"

namespace framework {

GameStartEvent::GameStartEvent(BootEnvironment* environment) : env_(environment) {
  assemblyEventSystemList[DLLType::Model] = std::string(CodeModule::kFrameworkModule);
  assemblyEventSystemList[DLLType::Hotfix] = std::string(CodeModule::kGameModule);
}

void GameStartEvent::TypesInit() {
  for (const auto& [kind, name] : assemblyEventSystemList)
    if (!name.empty()) Game::EventSystem().Add(kind, name);
  Log::Info("所有游戏类型相关处理完成.");
}

void GameStartEvent::InitEvents() {
  GameMain& gm = *GameMain::Instance;
  // 1. The packaged files, read later by the flow, the resource update and the resource manager.
  if (env_ && env_->packaged) env_->packaged->Index();
  // 2. The UI toolkit.
  platform::uikit::UiSystem& ui = env_ && env_->ui ? *env_->ui : platform::uikit::UiSystem::Instance();
  ui.config().SetContentScaleFactor(static_cast<int>(gm.UIDesginResolution.x), static_cast<int>(gm.UIDesginResolution.y));
  if (!gm.UIDefaultFont.empty()) ui.config().defaultFont = gm.UIDefaultFont;
  ui.config().buttonClickSound = kButtonClickSound;
  // 3. The loading page; the rest waits until it is up.
  GameStartEntity::Instance().Configure(env_);
  GameStartEntity::Instance().Start([this](bool) { ContinueAfterPage(); });
}

void GameStartEvent::ContinueAfterPage() {
  GameMain& gm = *GameMain::Instance;
  // 4. Continuations of asynchronous work come back through OneThreadSynchronizationContext, which
  //    GameBootstrap drains at the start of every frame: there is no other context to install.
  // 5. The type registry.
  FrameworkStart::DeclareFrameworkTypes();
  TypesInit();
  // 6. The framework has no audio service of its own: the module brings its sounds through the
  //    resource manager. Nothing to hand over.
  // 7. The resource manager.
  ResourcesConfig resources;
  resources.mode = gm.ResLoadType;
  if (env_) {
    resources.store = env_->store;
    resources.packaged = env_->packaged;
    resources.httpFactory = env_->httpFactory;
    resources.builtin = env_->builtin;
    resources.timers = env_->timers;
    resources.update.maxStoreBytes = env_->settings.maxStoreBytes;
  }
  ResourcesMgrService::Instance().Configure(std::move(resources));
  ResourcesMgrService::Instance().Init();
  // 8. The prefix block of the stored module, and the loader's configuration.
  if (env_ && env_->builtin)
    FakerTools::Instance().Init(*env_->builtin);
  else
    FakerTools::Instance().Init();
  HotfixConfig hotfix;
  hotfix.dllType = gm.DllType;
  hotfix.resLoadType = gm.ResLoadType;
  hotfix.store = env_ ? env_->store : nullptr;
  if (env_) hotfix.settings = env_->module;
  hotfix.hotfixBytes = [](const std::string& name) { return ResourcesMgrService::Instance().LoadHotfixBytes(name); };
  Hotfix::Instance().Configure(std::move(hotfix));
  // 9. The remote node: remembered, fixed by the environment, or chosen on the page.
  GameStartEntity::Instance().CheckRemoteNode();
  // 10.
  Log::Debug("ETModel层游戏组件初始化结束！！！");
  Log::Debug("启动页面已开启");
  initialised_ = true;
}

}  // namespace framework
