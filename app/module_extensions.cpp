/*
 * Hooks database and socket access into logic modules through event subscriptions held for the
 * object's lifetime. Construction only configures the database folder and subscribes. The network
 * manager and socket wait for the first register event that carries a Lua domain or a native
 * module, and later events reuse them.
 */
#include "app/module_extensions.h"

#include <optional>
#include <string>

#include "framework/boot/game_start_entity.h"
#include "framework/boot/hotfix/native_module.h"
#include "framework/boot/hotfix/native_static_method.h"
#include "framework/core/event/app_event.h"
#include "framework/core/database/database_adapter_service.h"
#include "framework/core/database/database_lua_binding.h"
#include "framework/core/frame_define.h"
#include "framework/core/log/log.h"
#include "framework/core/object_ref.h"
#include "framework/core/socket/socket_lua_binding.h"
#include "framework/core/socket/socket_mesasge_service_provider.h"
#include "platform/main_thread_queue.h"
#include "platform/net/network_manager.h"
#include "platform/script/lua_domain.h"

namespace app {

ModuleExtensions::ModuleExtensions(const std::filesystem::path& dataFolder) {
  framework::DatabaseConfig config;
  config.dataFolder = dataFolder;
  framework::DatabaseAdapterService::Instnace().Configure(config);
  onRegister_ = framework::AppEvent::OnEvent(
      framework::FrameDefine::KEY_REGISTER_EVENT, framework::MakeEventAction([this](const framework::ObjectRef& payload) {
        // The payload's type picks the Install overload; a payload of neither type is ignored.
        if (auto domain = payload.Share<platform::LuaDomain>()) Install(*domain);
        if (auto module = payload.Share<framework::NativeModule>()) Install(module);
      }));
  onTips_ = framework::AppEvent::OnEvent(kShowTipsEvent, framework::MakeEventAction([](const framework::ObjectRef& payload) {
    if (const auto* text = payload.As<std::string>()) framework::GameStartEntity::Instance().UpdateShowTips(*text);
  }));
}

ModuleExtensions::~ModuleExtensions() {
  // The module's socket functions hold the binding weakly: drop it before the socket and its thread.
  socketBinding_.reset();
  // Resetting socket_ drops only this object's share, so the connection is ended explicitly first.
  if (socket_) socket_->DisConntect();
  socket_.reset();
  // The socket was created with a raw pointer to this manager, so the manager goes after it.
  network_.reset();
  // The register handler captures this, so it must not stay subscribed once the object is gone.
  if (onRegister_) onRegister_->Dispose();
  if (onTips_) onTips_->Dispose();
  framework::DatabaseAdapterService::Instnace().CloseDatabase();
}

bool ModuleExtensions::MakeSocket() {
  if (!network_) network_ = std::make_unique<platform::NetworkManager>();
  // A null result leaves socket_ empty, so the next announcement tries again with the same
  // manager.
  if (!socket_) socket_ = framework::SocketMesasgeServiceProvider::Create(network_.get(), &platform::MainThreadQueue::Instance());
  return socket_ != nullptr;
}

void ModuleExtensions::Install(platform::LuaDomain& domain) {
  // A database failure is only logged; the socket is still installed.
  if (!framework::DatabaseLuaBinding::Install(domain)) framework::Log::Error("framework.database could not be installed");
  if (!MakeSocket()) return;
  socketBinding_ = std::make_unique<framework::SocketLuaBinding>(domain, *socket_);
  if (!socketBinding_->Install()) framework::Log::Error("framework.socket could not be installed");
}

void ModuleExtensions::Install(const std::shared_ptr<framework::NativeModule>& module) {
  if (!MakeSocket()) return;
  // A module without this entry is skipped without a log line.
  framework::NativeStaticMethod setSocket(module, kNativeSocketType, kNativeSocketMethod);
  if (setSocket.bound()) setSocket.Run(framework::ObjectRef(socket_));
}

}  // namespace app
