#pragma once
// Hotfix: loads the game-logic module and calls its entry "ETHotfix.HotfixInit" / "Start".
//
// The boot code drives it so: Configure once; then either LoadHotfixAssembly + GotoHotfix, or,
// on the start-up road, EnterWithRollback(services, expected SHA-256 of the stored image from the
// version record (none for the packaged first-run copy), done). EnterWithRollback keeps the last
// module that reached "Event_UI_Already_EnterGame" as "wenli_c.webp.good" (written atomically) and
// falls back to it when the stored module fails to load (missing, hash mismatch, not a valid
// text chunk, no entry), raises an error in its entry (including a budget stop), or has not
// reported "Event_UI_Already_EnterGame" within module.enterTimeoutSeconds (a timer of the
// services); the failed one is renamed "wenli_c.webp.bad". A new module goes back first to the
// previous installed set (InstallSet), whole: module, database, list, manifest and record of the
// version before, and only when there is none (or it fails too) to the lone good module. The
// timer is the caller's to tick.
// Main thread only; the hooks are called by the boot object's forwarding, each only when set.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/boot/hotfix/hotfix_config.h"
#include "framework/boot/hotfix/i_static_method.h"
#include "framework/boot/hotfix/module_enter_report.h"
#include "framework/boot/hotfix/module_services.h"
#include "framework/boot/hotfix/native_module.h"
#include "platform/script/lua_domain.h"

namespace framework {

class ModuleBindings;

class Hotfix {
 public:
  static Hotfix& Instance();
  static void ResetForTests();

  Hotfix() = default;
  ~Hotfix();
  Hotfix(const Hotfix&) = delete;
  Hotfix& operator=(const Hotfix&) = delete;

  void Configure(HotfixConfig config);
  const HotfixConfig& config() const { return config_; }

  // Loads "wenli_c.webp" (interpreted; checked against expectedSha256 when given) or the native
  // library, and binds `start`. loaded() tells whether it worked; failures are logged.
  Hotfix& LoadHotfixAssembly(const std::optional<std::string>& expectedSha256 = std::nullopt);
  bool loaded() const { return start != nullptr; }
  // Prepares the interpreter (broadcasting "KEY_REGISTER_EVENT" with the domain; a native module
  // is broadcast with its library) and runs the entry. False when nothing is loaded or the entry
  // failed.
  bool GotoHotfix(const ModuleServices& services);
  // Load, enter, watch, and roll back as described above; done runs once, when a module reported
  // that it entered or when none could be entered.
  void EnterWithRollback(const ModuleServices& services, std::optional<std::string> expectedSha256,
                         std::function<void(const ModuleEnterReport&)> done = {});
  std::vector<std::string> GetHotfixTypes() const;
  // Drops the module: hooks, listeners and timers of the module end, the domain or library goes.
  void Unload();

  std::shared_ptr<platform::LuaDomain> ILAppDomain;
  std::shared_ptr<NativeModule> HotfixAssembly;
  std::unique_ptr<IStaticMethod> start;
  // Native mode only: "ETHotfix.HotfixProtocolTransferCenter" / "Receiver", the receive entry of
  // the socket message codec (null when the module has none). While it is loaded it is also
  // ReceiverTransferCenter::hotfixProtocolCenter, called with (std::int32_t protocol number,
  // IMessageReader).
  std::unique_ptr<IStaticMethod> hotfixProtocolCenter;

  // Called in place every frame, not copied (a copy would allocate each time): a hook that may
  // replace or clear its own field, as the module's may, must use none of its captures after.
  std::function<void()> FrameHook;
  std::function<void()> LateFrameHook;
  std::function<void()> QuitHook;
  std::function<void(bool paused)> PauseHook;

 private:
  struct Watch;

  bool LoadFrom(std::string_view storedName, const std::optional<std::string>& expectedSha256, std::string* reason);
  void Attempt(const std::shared_ptr<Watch>& watch, std::string_view storedName,
               const std::optional<std::string>& expectedSha256, bool isNew);
  void OnEntered(const std::shared_ptr<Watch>& watch);
  void OnTimeout(const std::shared_ptr<Watch>& watch);
  void Fail(const std::shared_ptr<Watch>& watch, std::string reason);
  void EndWatch(Watch& watch);
  bool SameAsGood() const;
  // Renames the stored module "wenli_c.webp.bad".
  static void SetAside(platform::WritableStore& store);
  // Writes a copy of the stored module as "wenli_c.webp.bad", leaving the stored one in place.
  static void KeepAside(platform::WritableStore& store);

  HotfixConfig config_;
  std::string image_;  // the image loaded now, kept to be stored as the good copy
  std::shared_ptr<ModuleBindings> bindings_;
  std::shared_ptr<Watch> watch_;
  bool ownsReceiveEntry_ = false;  // the codec's receive entry is this module's
};

}  // namespace framework
