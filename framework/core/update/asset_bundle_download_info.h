#pragma once
// What is still to download, by file kind, and the size of the last list computed.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/core/update/asset_bundle_version_item.h"
#include "framework/core/update/asset_path_type.h"

namespace framework {

class AssetBundleDownloadInfo {
 public:
  std::map<AssetPathType, std::vector<AssetBundleVersionItem>> DownloadItemsDic;
  int64_t downloadSizeCount = 0;
  std::string DownloadSizeCountDes;

  // An empty list leaves the stored one.
  void SetDownloadList(AssetPathType kind, std::vector<AssetBundleVersionItem> list);
  // The stored list, or an empty one.
  const std::vector<AssetBundleVersionItem>& GetDownloadList(AssetPathType kind) const;
};

}  // namespace framework
