#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/update/signed_resources.h"
#include "framework/core/resources/i_resources_load.h"
#include "framework/core/update/asset_bundle_update_progress_info.h"

namespace framework {

using UpdateProgressCallback = std::function<void(const AssetBundleUpdateProgressInfo&)>;

// The resource manager: assets by short name, and the resource update. Main thread only.
class IResourcesMgr {
 public:
  virtual ~IResourcesMgr() = default;

  virtual void Init() = 0;
  virtual std::shared_ptr<IResResponse> LoadAsset(std::string_view name) = 0;
  virtual void UnloadAsset(std::string_view name) = 0;
  virtual std::shared_ptr<const UIPackageBundles> LoadUIPackage(std::string_view name) = 0;
  virtual void LoadAssetAsync(std::string_view name, ResResponseCallback callback) = 0;
  virtual void LoadUIPackageAsync(std::string_view name, UIPackageCallback callback) = 0;
  virtual void RemoveUIPackage(std::string_view name) = 0;
  // Nothing when the callback is empty. `signedResources` is what the signed version record says
  // of the list and the manifest, when the caller has one.
  virtual void StartGameUpdateResources(std::string root, UpdateProgressCallback callback,
                                        SignedResources signedResources = {}) = 0;
  virtual void GamingUpdateResources(UpdateProgressCallback callback) = 0;
  virtual void StopGamingUpdate() = 0;
  virtual std::optional<std::string> LoadHotfixBytes(std::string_view name) = 0;
  virtual std::filesystem::path GetDatabasePath() const = 0;
  virtual std::vector<std::shared_ptr<IResResponse>> LoadSceneTemplateItems(const std::vector<std::string>& names) = 0;
  virtual void ReleaseSceneItems(const std::vector<std::string>& names) = 0;
  virtual std::shared_ptr<IResResponse> LoadScene(std::string_view name) = 0;
  virtual void UnloadScene(std::string_view name) = 0;
};

}  // namespace framework
