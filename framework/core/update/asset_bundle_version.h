#pragma once
// The resource list: the JSON form shared by the server ("version.bytes", gzip), the stored copy
// (plain) and the packaged list ("local_version.bytes", gzip).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/update/asset_bundle_version_item.h"

namespace framework {

struct AssetBundleVersion {
  int64_t Count = 0;          // not read
  std::string VersionNubmer;  // not read; spelled so (sic) as the list file's own key
  std::vector<AssetBundleVersionItem> AssetBundleVersionItems;

  // Nothing, with `error`, for text that is not a resource list: not JSON, no
  // "AssetBundleVersionItems" array, or an entry without a string "ItemName" and "MD5" and an
  // integer "AssetPathType", or with a "size" that is not a non-negative integer or an
  // "AssetsList" that is not a list of strings. Members it does not know are skipped.
  // Reads the text in one pass, without building a document.
  static std::optional<AssetBundleVersion> Parse(std::string_view text, std::string* error = nullptr);
  std::string ToJson() const;
};

}  // namespace framework
