#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/update/asset_path_type.h"
#include "platform/io/http_client.h"

namespace framework {

// One entry of a resource list: a bundle file and the asset paths inside it.
struct AssetBundleVersionItem {
  std::string ItemName;  // bundle name; "res_" and "desc_" names are UI-package bundles
  std::string MD5;       // of the bundle file; also part of its file name
  std::string SHA256;    // of the bundle file; empty when the list gives none
  framework::AssetPathType AssetPathType = framework::AssetPathType::persisent;
  int64_t size = 0;  // of the bundle file in bytes
  std::vector<std::string> AssetsList;

  // "{ItemName}${MD5}.dat".
  std::string FileName() const;
  // Why ItemName or MD5 cannot name a local file (a path separator, "..", a control character,
  // an MD5 that is not 32 hex digits), or nothing when both are plain names.
  std::optional<std::string> NameProblem() const;
  // Why `bytes` is not this entry's bundle (longer than "size", another MD5 or SHA-256), or
  // nothing when it is. Digests in `known` (computed as the bytes arrived) are taken as the bytes'
  // own; those it lacks are computed here.
  std::optional<std::string> ContentProblem(std::string_view bytes, const platform::HttpDigests& known = {}) const;

  bool operator==(const AssetBundleVersionItem&) const = default;
};

}  // namespace framework
