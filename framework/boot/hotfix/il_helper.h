#pragma once
// ILHelper: prepares the interpreter domain before the module's entry runs. How the interpreter's
// facilities map onto Lua:
// - Callback shapes: any Lua function can be handed to the host. The tables of ModuleBindings take
//   module functions where the host wants a callback (listeners, timers, the four hooks) and hold
//   them as host callbacks of the matching shape: no argument (timers, frame, late frame, quit), a
//   boolean (pause), a payload (listeners). Step 1 installs those tables, then calls `registered`.
// - Call redirections: framework.log.info / debug log message + "\t\t\t\n" + the Lua stack trace
//   at their level; print and framework.log.console / console_error (the plain and error console)
//   write message + "\n" + the trace; warning and error log the message alone.
// - Adapters: there are no classes to derive from across the boundary in Lua; an adapter is a
//   named base table that framework code registers (AddAdapter) and that is installed, read-only,
//   as framework.<name>, so module tables can inherit from it with setmetatable. Each one is named
//   in the "IL所需适配器注册完成" line.
// - JSON bridge: tables cross the event bus as JSON text (ModuleValueBridge); step 4 turns it on.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/script/lua_domain.h"

namespace framework {

class ModuleBindings;

class ILHelper {
 public:
  struct Adapter {
    std::string typeName;
    std::function<void(lua_State*)> pushTable;
  };

  ILHelper() = delete;

  static void InitInterpreter(const std::shared_ptr<platform::LuaDomain>& domain, ModuleBindings& bindings,
                              const std::function<void(const std::shared_ptr<platform::LuaDomain>&)>& registered);

  // Adapters installed by every later InitInterpreter.
  static void AddAdapter(Adapter adapter);
  static void ClearAdaptersForTests();

 private:
  static std::vector<Adapter>& Adapters();
};

}  // namespace framework
