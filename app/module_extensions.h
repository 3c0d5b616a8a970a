#pragma once
// The framework services a logic module reaches beyond the boot's own: read access to the game
// database (framework.database, the stored "wenli_b.dll") and a socket connection to a game server
// (framework.socket, tcp or kcp). They are installed into the module's interpreter domain when the
// loader announces it ("KEY_REGISTER_EVENT"), before the module's entry runs. The module can also
// put a line on the loading page's tip with the event "Event_UI_Show_Tips" (a text payload).
// A native module (development) is given the same socket when it is announced: its entry
// "ETHotfix.HotfixProtocolTransferCenter" / "SetSocket", when it has one, is called with the
// framework::ISocketMessage (held by the module weakly: it ends with these extensions); the
// messages of the ids it sets reach its "Receiver".
// Main thread only; one per start-up, ended before the process-wide state is reset.

#include <filesystem>
#include <memory>

#include "framework/core/event/event_item_handler.h"

namespace platform {
class NetworkManager;
class LuaDomain;
}  // namespace platform

namespace framework {
class ISocketMessage;
class NativeModule;
class SocketLuaBinding;
}  // namespace framework

namespace app {

class ModuleExtensions {
 public:
  static constexpr const char* kShowTipsEvent = "Event_UI_Show_Tips";
  static constexpr const char* kNativeSocketType = "ETHotfix.HotfixProtocolTransferCenter";
  static constexpr const char* kNativeSocketMethod = "SetSocket";

  // `dataFolder` holds the stored game database.
  explicit ModuleExtensions(const std::filesystem::path& dataFolder);
  ~ModuleExtensions();
  ModuleExtensions(const ModuleExtensions&) = delete;
  ModuleExtensions& operator=(const ModuleExtensions&) = delete;

 private:
  void Install(platform::LuaDomain& domain);
  void Install(const std::shared_ptr<framework::NativeModule>& module);
  // The network manager and the socket, once; false when no socket could be made.
  bool MakeSocket();

  std::shared_ptr<framework::EventItemHandler> onRegister_;
  std::shared_ptr<framework::EventItemHandler> onTips_;
  // Made when a module's domain is announced (the network thread starts then).
  std::unique_ptr<platform::NetworkManager> network_;
  std::shared_ptr<framework::ISocketMessage> socket_;
  std::unique_ptr<framework::SocketLuaBinding> socketBinding_;
};

}  // namespace app
