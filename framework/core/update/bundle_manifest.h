#pragma once
// BundleManifest: the dependency table of the bundle build, "manifest.json" inside the manifest
// bundle ("manifest.bytes"): {"bundles": {"<bundle>": ["<dependency>", …], …}}. Reading it is
// capped twice, whoever signed it: the inflated text (ResUpdateSettings::maxManifestJsonBytes) and
// the number of texts it may hold (maxManifestNames), counted before anything is parsed, so that a
// small archive of millions of strings costs no more than the caps.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/update/res_update_settings.h"

namespace framework {

class BundleManifest {
 public:
  using Dependencies = std::map<std::string, std::vector<std::string>>;

  // The bundles with dependencies, from the manifest bundle's bytes; none, with the reason, for a
  // manifest that is not a bundle, holds no table, or passes a cap.
  static std::optional<Dependencies> FromBundle(std::string bytes, const ResUpdateSettings& caps,
                                                std::string* error = nullptr);
  // The same from "manifest.json"'s text.
  static std::optional<Dependencies> FromJson(std::string_view text, const ResUpdateSettings& caps,
                                              std::string* error = nullptr);
};

}  // namespace framework
