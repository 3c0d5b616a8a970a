/*
 * Points GameMain's static callbacks at the forwarding functions, then starts initialisation
 * through a GameStartEvent. Each frame runs queued continuations first, then the module's hook,
 * then the registry's systems.
 */
#include "framework/boot/game_bootstrap.h"

#include "framework/boot/game.h"
#include "framework/boot/game_main.h"
#include "framework/boot/hotfix/hotfix.h"
#include "framework/core/log/log.h"
#include "platform/io/one_thread_synchronization_context.h"

namespace framework {

void GameBootstrap::Bootstrap() {
  Log::Info("服务容器初始化完成, 开始启动游戏");
  GameMain::UpdateCallback = &GameBootstrap::OnUpdate;
  GameMain::LateUpdateCallback = &GameBootstrap::OnLateUpdate;
  GameMain::ApplicationQuitCalblack = &GameBootstrap::OnAppQuitEvent;
  GameMain::ApplicationPauseCallback = &GameBootstrap::OnAppPauseEvent;
  // Held in a member so that it outlives this call; a second Bootstrap destroys the previous one.
  StartEvent = std::make_unique<GameStartEvent>(env_);
  StartEvent->InitEvents();
}

void GameBootstrap::OnUpdate() {
  platform::OneThreadSynchronizationContext::Instance().Update();
  // In place: the hook may replace itself, which the module's hooks allow for (see Hotfix).
  if (const auto& hook = Hotfix::Instance().FrameHook) hook();
  Game::EventSystem().Update();
}

void GameBootstrap::OnLateUpdate() {
  if (const auto& hook = Hotfix::Instance().LateFrameHook) hook();
  Game::EventSystem().LateUpdate();
}

void GameBootstrap::OnAppPauseEvent(bool paused) {
  // Called through a copy, so the hook may clear or replace PauseHook while it runs.
  if (auto hook = Hotfix::Instance().PauseHook) hook(paused);
}

void GameBootstrap::OnAppQuitEvent() {
  // The module goes first, before Close empties Game's slots; a later accessor call would create
  // those objects again.
  if (auto hook = Hotfix::Instance().QuitHook) hook();
  Game::Close();
  Log::Debug("游戏退出 !!!");
}

}  // namespace framework
