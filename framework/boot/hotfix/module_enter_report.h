#pragma once

#include <string>

namespace framework {

// How Hotfix::EnterWithRollback ended.
struct ModuleEnterReport {
  // A module reported "Event_UI_Already_EnterGame".
  bool entered = false;
  // The new module was set aside ("wenli_c.webp.bad") and the last good one entered instead.
  bool rolledBack = false;
  // Why the new module was refused or stopped; empty when it entered.
  std::string refused;
};

}  // namespace framework
