#pragma once
// Assets from resource bundles. The name map (asset name → bundle file) is built from the packaged
// list and then the stored list on "EVENT_UPDATE_SUCCESS_ON_GAMESTART"; until then every load
// answers none. A stored entry counts only once its file is there, so a bundle still to download
// leaves the packaged one of the same asset in use. Bundles and responses stay cached until
// unloaded. Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/core/event/event_item_handler.h"
#include "framework/core/resources/i_resources_load.h"
#include "framework/core/resources/ui_package_asset.h"
#include "framework/core/update/res_update_settings.h"
#include "platform/io/bundle_reader.h"
#include "platform/io/packaged_files.h"
#include "platform/io/writable_store.h"
#include "platform/main_thread_queue.h"

namespace framework {

class ResourcesAssetBundleLoader : public IResourcesLoad {
 public:
  // Either source may be null. They and the queue must outlive the loader.
  ResourcesAssetBundleLoader(const platform::WritableStore* store, const platform::PackagedFiles* packaged,
                             platform::MainThreadQueue& queue = platform::MainThreadQueue::Instance(),
                             ResUpdateSettings settings = {});
  ~ResourcesAssetBundleLoader() override;

  // Registers MappingRes on "EVENT_UPDATE_SUCCESS_ON_GAMESTART".
  void Init() override;
  // Dependencies from the stored manifest, then the packaged list, then the stored list (which
  // wins for a name in both); broadcasts "Event_UI_Update_Complete".
  void MappingRes() override;
  // Maps one list's text with the bundles in `folder`; stored-list entries whose file is absent
  // are left out. Logs the counts mapped so far.
  void MapList(std::string_view listText, const std::filesystem::path& folder, bool fromPackaged);

  std::shared_ptr<IResResponse> LoadAsset(std::string_view name) override;
  void LoadAssetAsync(std::string_view name, ResResponseCallback callback) override;
  std::vector<std::shared_ptr<IResResponse>> LoadSceneTemplateItems(const std::vector<std::string>& names) override;
  void ReleaseSceneTemplateItems(const std::vector<std::string>& names) override;
  void UnloadAsset(std::string_view name) override;
  std::shared_ptr<IResResponse> LoadScene(std::string_view name) override;
  void UnloadScene(std::string_view name) override;
  void UnloadUnUseAsset() override;
  void LoadSceneAsync(std::string_view name, ResResponseCallback callback) override;
  std::shared_ptr<const UIPackageBundles> LoadUIPackageBundle(std::string_view name) override;
  void LoadUIPackageBundleAsync(std::string_view name, UIPackageCallback callback) override;
  void UnloadUIPackageBundle(std::string_view name) override;
  std::filesystem::path GetDatabasePath() const override;
  std::optional<std::string> LoadHotfixBytes(std::string_view name) override;

  // The bundle file an asset name maps to; empty when not mapped.
  std::string BundlePathOf(std::string_view name) const;
  size_t assetCount() const { return assetToAssetBundlePath.size(); }
  size_t uiPackageCount() const { return uiPackageToAssetBundle.size(); }
  const std::unordered_map<std::string, std::vector<std::string>>& dependencies() const {
    return dependentAssetBundles;
  }
  const UIPackageAsset* uiPackage(std::string_view name) const;
  size_t cachedBundleCount() const { return assetBundleCache.size(); }
  // Bundle files opened so far (a cached bundle is opened once).
  size_t bundleOpens() const { return bundleOpens_; }

 private:
  using Bundle = std::shared_ptr<const platform::BundleReader>;
  struct AsyncLoad;

  void ReadManifest();
  Bundle LoadAssetBundle(std::string_view name, bool cache);
  // The bundle at `path`, its dependencies (from the manifest) opened first.
  Bundle LoadBundleByPath(const std::string& path, bool cache);
  Bundle OpenBundle(const std::string& path);
  std::vector<std::string> DependencyPathsOf(const std::string& path) const;
  std::shared_ptr<IResResponse> MakeResponse(std::string_view name, const Bundle& bundle);
  void ReleaseBundle(const Bundle& bundle);
  void AsyncStep(std::shared_ptr<AsyncLoad> load);
  void FinishAsync(const std::string& path, bool ok);
  void Later(std::function<void()> action);

  const platform::WritableStore* store_;
  const platform::PackagedFiles* packaged_;
  platform::MainThreadQueue& queue_;
  ResUpdateSettings settings_;

  std::unordered_map<std::string, std::shared_ptr<IResResponse>> resResponseCache;
  std::unordered_map<std::string, std::vector<std::string>> dependentAssetBundles;
  std::unordered_map<std::string, Bundle> assetBundleCache;
  std::unordered_map<std::string, std::string> assetToAssetBundlePath;
  std::unordered_map<std::string, UIPackageAsset> uiPackageToAssetBundle;
  std::unordered_set<std::string> asyncLoadingAssetBundlePath;
  std::unordered_map<std::string, std::vector<ResResponseCallback>> waitAsyncLoadActions;
  // Bundle names of the lists and their files, for the manifest's dependencies.
  std::unordered_map<std::string, std::string> bundleNameToPath_;
  std::unordered_map<std::string, std::string> pathToBundleName_;

  std::shared_ptr<EventItemHandler> mappingReceipt_;
  std::shared_ptr<EventItemHandler> playMappingReceipt_;
  size_t bundleOpens_ = 0;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace framework
