#pragma once
// The "module" section of the settings file: the interpreter's budgets, how long a new module has
// to report that it entered the game, and the player's language.

#include <string>

#include "platform/script/lua_limits.h"

namespace platform {
class SettingsFile;
}

namespace framework {

struct ModuleSettings {
  platform::LuaLimits limits;
  // A new module that has not reported "Event_UI_Already_EnterGame" by then is rolled back.
  double enterTimeoutSeconds = 10;
  // "" = none: the module picks the language by the localization's rule.
  std::string language;

  // Reads "module.instructionBudget", "module.memoryLimitBytes", "module.enterTimeoutSeconds" and
  // "module.language" over the defaults. False, with `error` naming the setting, for an unknown key
  // or a value out of range; `out` then keeps the defaults.
  static bool Read(const platform::SettingsFile& file, ModuleSettings& out, std::string& error);
};

}  // namespace framework
