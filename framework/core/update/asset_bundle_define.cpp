/*
 * Builds bundle paths from a root, a platform segment and a file name, so one file name leads to
 * the same place in the writable store, the packaged files and the server. The resource root is
 * shared by the whole process, and a registered reset action empties it.
 */
#include "framework/core/update/asset_bundle_define.h"

#include <algorithm>

#include "engine/core/process_state.h"

namespace framework {

namespace {
[[maybe_unused]] const bool kResetRegistered =
    engine::ProcessState::Register("AssetBundleDefine::ServerResourcesRootPath", 2,
                                   [] { AssetBundleDefine::ServerResourcesRootPath.clear(); });
}  // namespace

std::string AssetBundleDefine::ServerResourcesRootPath;

// The match is exact: ".png" is found, while "png" or ".PNG" is not.
bool AssetBundleDefine::IsMappingAssetType(std::string_view extension) {
  return std::find(MappingAssetTypes.begin(), MappingAssetTypes.end(), extension) != MappingAssetTypes.end();
}

std::string_view AssetBundleDefine::RuntimePlatformName() {
#if defined(__ANDROID__)
  return "Android";
#elif defined(__APPLE__) && defined(ZEPH_IOS)
  return "iOS";
#else
  return "Windows";
#endif
}

std::string AssetBundleDefine::LocalPath(std::string_view fileName) {
  std::string path(AssetBundlesDir);
  path += '/';
  path += RuntimePlatformName();
  path += '/';
  path += fileName;
  return path;
}

// On the desktop, root "res" and file "version.bytes" give "res/Windows/version.bytes".
std::string AssetBundleDefine::RemotePath(std::string_view root, std::string_view fileName) {
  std::string path(root);
  path += '/';
  path += RuntimePlatformName();
  path += '/';
  path += fileName;
  return path;
}

}  // namespace framework
