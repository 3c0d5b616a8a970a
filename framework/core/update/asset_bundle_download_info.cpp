/*
 * Stores one download list per file kind, each new non-empty list replacing the last.
 */
#include "framework/core/update/asset_bundle_download_info.h"

namespace framework {

void AssetBundleDownloadInfo::SetDownloadList(AssetPathType kind, std::vector<AssetBundleVersionItem> list) {
  if (list.empty()) return;
  DownloadItemsDic[kind] = std::move(list);
}

const std::vector<AssetBundleVersionItem>& AssetBundleDownloadInfo::GetDownloadList(AssetPathType kind) const {
  // Static, so the reference returned for a missing kind outlives the call.
  static const std::vector<AssetBundleVersionItem> kEmpty;
  auto it = DownloadItemsDic.find(kind);
  return it == DownloadItemsDic.end() ? kEmpty : it->second;
}

}  // namespace framework
