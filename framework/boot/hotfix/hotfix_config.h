#pragma once

#include "framework/boot/hotfix/dll_helper.h"
#include "framework/boot/hotfix/dll_type.h"
#include "framework/boot/hotfix/module_settings.h"
#include "framework/core/update/asset_load_type.h"

namespace platform {
class WritableStore;
}

namespace framework {

// What the module loader needs from the boot code, set once before the module is loaded.
struct HotfixConfig {
  DllType dllType = DllType::Interpreted;
  AssetLoadType resLoadType = AssetLoadType::Assetbundle;
  // Holds "wenli_c.webp" and the kept good copy (interpreted mode); not owned.
  platform::WritableStore* store = nullptr;
  ModuleSettings settings;
  // Native mode: the bytes of a resource asset by name (the resource manager's LoadHotfixBytes).
  DllHelper::HotfixBytes hotfixBytes;
};

}  // namespace framework
