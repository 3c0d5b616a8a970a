#pragma once

#include <cstdint>

namespace framework {

// Caps of the resource update.
struct ResUpdateSettings {
  // The resource list, compressed and inflated.
  uint64_t maxListBytes = 64ull * 1024 * 1024;
  // The manifest bundle, which the list gives no size for.
  uint64_t maxManifestBytes = 64ull * 1024 * 1024;
};

}  // namespace framework
