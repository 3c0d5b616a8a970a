#pragma once
// The resource manager. In the Assetbundle mode assets come from the packaged and downloaded
// bundles (mapped by name once "EVENT_UPDATE_SUCCESS_ON_GAMESTART" has been broadcast); in the
// Editor mode from the authoring folder. Configure() then Init(), once; main thread only.

#include <memory>

#include "framework/core/resources/i_resources_mgr.h"
#include "framework/core/resources/resources_config.h"
#include "framework/core/update/asset_bundle_res_update.h"

namespace framework {

class ResourcesMgrService : public IResourcesMgr {
 public:
  ResourcesMgrService() = default;
  ~ResourcesMgrService() override;

  // The process-wide manager.
  static ResourcesMgrService& Instance();
  // A fresh process-wide manager (tests).
  static void ResetForTests();

  // Before Init().
  void Configure(ResourcesConfig config);
  const ResourcesConfig& config() const { return config_; }

  void Init() override;
  std::shared_ptr<IResResponse> LoadAsset(std::string_view name) override;
  void UnloadAsset(std::string_view name) override;
  std::shared_ptr<const UIPackageBundles> LoadUIPackage(std::string_view name) override;
  void LoadAssetAsync(std::string_view name, ResResponseCallback callback) override;
  void LoadUIPackageAsync(std::string_view name, UIPackageCallback callback) override;
  void RemoveUIPackage(std::string_view name) override;
  void StartGameUpdateResources(std::string root, UpdateProgressCallback callback,
                                SignedResources signedResources = {}) override;
  void GamingUpdateResources(UpdateProgressCallback callback) override;
  void StopGamingUpdate() override;
  std::optional<std::string> LoadHotfixBytes(std::string_view name) override;
  std::filesystem::path GetDatabasePath() const override;
  std::vector<std::shared_ptr<IResResponse>> LoadSceneTemplateItems(const std::vector<std::string>& names) override;
  void ReleaseSceneItems(const std::vector<std::string>& names) override;
  std::shared_ptr<IResResponse> LoadScene(std::string_view name) override;
  void UnloadScene(std::string_view name) override;

  // The update of the Assetbundle mode; null before Init() and in the Editor mode.
  AssetBundleResUpdate* assetBundleResUpdate() { return assetBundleResUpdate_.get(); }
  // The loader in use; null before Init().
  IResourcesLoad* resourcesLoad() { return resourcesLoad_.get(); }

 private:
  ResourcesConfig config_;
  std::unique_ptr<AssetBundleResUpdate> assetBundleResUpdate_;
  std::unique_ptr<IResourcesLoad> resourcesLoad_;
};

}  // namespace framework
