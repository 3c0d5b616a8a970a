// The dependency table of the bundle build ("manifest.json"), read with small caps: it is taken or
// refused with a reason, never past the caps, and a table it takes holds only non-empty lists.

#include <cstdlib>
#include <string>

#include "framework/core/update/bundle_manifest.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(fuzzsupport::AsText(data, size));
  framework::ResUpdateSettings caps;
  caps.maxManifestJsonBytes = 1 << 14;
  caps.maxManifestNames = 64;
  std::string error;
  const auto table = framework::BundleManifest::FromJson(text, caps, &error);
  if (!table) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (text.size() > caps.maxManifestJsonBytes) std::abort();
  uint64_t names = 0;
  for (const auto& [bundle, deps] : *table) {
    if (deps.empty()) std::abort();
    names += 1 + deps.size();
  }
  if (names > caps.maxManifestNames) std::abort();
  return 0;
}
