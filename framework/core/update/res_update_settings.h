#pragma once

#include <cstdint>

namespace framework {

// Caps of the resource update.
struct ResUpdateSettings {
  // The resource list, compressed and inflated.
  uint64_t maxListBytes = 64ull * 1024 * 1024;
  // The manifest bundle, when the version record gives no size for it.
  uint64_t maxManifestBytes = 64ull * 1024 * 1024;
  // "manifest.json" inflated, and the texts (bundle names) it may hold, whoever signed it.
  uint64_t maxManifestJsonBytes = 8ull * 1024 * 1024;
  uint64_t maxManifestNames = 256ull * 1024;
  // Everything the road keeps in the writable store (BundleStore::BytesUsed); a download that
  // would pass it is not made.
  uint64_t maxStoreBytes = 4ull * 1024 * 1024 * 1024;
};

}  // namespace framework
