#pragma once
// ModuleBindings: the tables of the module's `framework` global, over ModuleServices:
//   framework.event   broadcast(key [, payload]), listen(key, fn [, "json"]) → id, unlisten(id)
//   framework.log     debug, info, warning, error, console, console_error (and the global print)
//   framework.scene   load(name) → boolean
//   framework.res     load_text(name) → string | nil, load_text_async(name, fn(text | nil)),
//                     unload(name), icon(key) → string | nil
//   framework.download start(fn(progress, speed)) → boolean, stop(), progress() → progress, speed
//   framework.audio   play(name) → boolean, stop(), volume(v)
//   framework.tuning  set(table | string | nil) → keys taken, faults (lists of strings)
//   framework.lang    setting() → code | nil, conver_language() → code, set(code, isLocal),
//                     get_text(key) → text
//   framework.hooks   set_frame(fn), set_late_frame(fn), set_pause(fn(paused)), set_quit(fn); nil clears
//   framework.timer   delay(seconds, fn) → id, cancel(id)
// Payloads on the bus are texts: a string goes as it is, a table as its JSON text (once the JSON
// bridge is on); a listener gets the text, or with "json" the decoded value (nil when not JSON).
// Everything the module registered (listeners, timers) ends with Detach; after it every call of the
// module into these tables fails and no callback of it runs.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/boot/hotfix/module_services.h"
#include "platform/script/lua_domain.h"

namespace framework {

class Hotfix;

class ModuleBindings : public std::enable_shared_from_this<ModuleBindings> {
 public:
  ModuleBindings(std::shared_ptr<platform::LuaDomain> domain, ModuleServices services, Hotfix& hotfix);
  ~ModuleBindings();

  // event, scene, res, lang, hooks, timer: the tables through which module functions become host
  // callbacks.
  void InstallServices();
  // framework.log and print, with the module's stack trace appended where the log asks for it.
  void InstallLogRedirections();
  void EnableJsonBridge() { jsonBridge_ = true; }
  void Detach();

  size_t listenerCount() const { return listeners_.size(); }
  size_t timerCount() const { return timers_.size(); }

 private:
  std::function<void()> HookCall(lua_State* L, int index);
  int Broadcast(lua_State* L);
  int Listen(lua_State* L);
  int Delay(lua_State* L);
  void Require(bool available, const char* what) const;
  void InstallTable(const std::string& name,
                    std::initializer_list<std::pair<const char*, platform::LuaDomain::HostFunction>> functions);

  std::weak_ptr<platform::LuaDomain> domain_;
  ModuleServices services_;
  Hotfix& hotfix_;
  bool detached_ = false;
  bool jsonBridge_ = false;
  int64_t nextListener_ = 1;
  std::map<int64_t, std::function<void()>> listeners_;  // id → end of listening
  std::map<uint64_t, bool> timers_;                      // pending timer ids
};

}  // namespace framework
