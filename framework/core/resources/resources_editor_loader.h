#pragma once
// Assets straight from the authoring folder (the development environment only), through the
// path map "Config/ResourcesMap" of the built-in resources: asset name → path under the folder.
// A name that is not mapped is taken as a path itself. Without an authoring folder (a release
// environment) every load logs an Error and answers none. Main thread only.

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/assets/builtin_assets.h"
#include "framework/core/resources/i_resources_load.h"
#include "platform/main_thread_queue.h"

namespace framework {

class ResourcesEditorLoader : public IResourcesLoad {
 public:
  // `builtin` must outlive the loader. An empty root means there is no authoring folder.
  ResourcesEditorLoader(const engine::BuiltinAssets& builtin, std::filesystem::path root,
                        platform::MainThreadQueue& queue = platform::MainThreadQueue::Instance());

  void Init() override { MappingRes(); }
  // Reads the path map; the first record of a name wins.
  void MappingRes() override;
  std::shared_ptr<IResResponse> LoadAsset(std::string_view name) override;
  void LoadAssetAsync(std::string_view name, ResResponseCallback callback) override;
  std::vector<std::shared_ptr<IResResponse>> LoadSceneTemplateItems(const std::vector<std::string>& names) override;
  void ReleaseSceneTemplateItems(const std::vector<std::string>& names) override;
  void UnloadAsset(std::string_view name) override;
  std::shared_ptr<IResResponse> LoadScene(std::string_view name) override { return LoadAsset(name); }
  void UnloadScene(std::string_view name) override { UnloadAsset(name); }
  void UnloadUnUseAsset() override {}
  void LoadSceneAsync(std::string_view name, ResResponseCallback callback) override {
    LoadAssetAsync(name, std::move(callback));
  }
  // UI packages come from bundles only: none here.
  std::shared_ptr<const UIPackageBundles> LoadUIPackageBundle(std::string_view) override { return nullptr; }
  void LoadUIPackageBundleAsync(std::string_view, UIPackageCallback callback) override;
  void UnloadUIPackageBundle(std::string_view) override {}
  std::filesystem::path GetDatabasePath() const override;
  std::optional<std::string> LoadHotfixBytes(std::string_view name) override;

  // The path of a name: none for an empty name; the name itself when it is not mapped.
  std::optional<std::string> PathOf(std::string_view name) const;
  size_t mappedCount() const { return assetPathMapping.size(); }

 private:
  const engine::BuiltinAssets& builtin_;
  std::filesystem::path root_;
  platform::MainThreadQueue& queue_;
  std::unordered_map<std::string, std::string> assetPathMapping;
  std::unordered_map<std::string, std::shared_ptr<IResResponse>> resResponseDic;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace framework
