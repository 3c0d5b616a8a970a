#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/resources/i_res_response.h"
#include "framework/core/resources/ui_package_bundles.h"

namespace framework {

using ResResponseCallback = std::function<void(std::shared_ptr<IResResponse>)>;
using UIPackageCallback = std::function<void(std::shared_ptr<const UIPackageBundles>)>;

// Where assets come from: resource bundles, or the authoring folder. Main thread only.
class IResourcesLoad {
 public:
  virtual ~IResourcesLoad() = default;

  virtual void Init() = 0;
  virtual void MappingRes() = 0;
  // The response of a mapped asset (the same object on every call until it is unloaded); none
  // for a name that is not mapped or cannot be loaded.
  virtual std::shared_ptr<IResResponse> LoadAsset(std::string_view name) = 0;
  // The callback gets the response, or none when the asset cannot be loaded; never inside the
  // call unless the response is cached already.
  virtual void LoadAssetAsync(std::string_view name, ResResponseCallback callback) = 0;
  virtual std::vector<std::shared_ptr<IResResponse>> LoadSceneTemplateItems(const std::vector<std::string>& names) = 0;
  virtual void ReleaseSceneTemplateItems(const std::vector<std::string>& names) = 0;
  virtual void UnloadAsset(std::string_view name) = 0;
  // The scene asset with its bundle and dependencies; the engine builds the scene itself by name.
  virtual std::shared_ptr<IResResponse> LoadScene(std::string_view name) = 0;
  virtual void UnloadScene(std::string_view name) = 0;
  // Releases every loaded bundle; responses keep their assets.
  virtual void UnloadUnUseAsset() = 0;
  virtual void LoadSceneAsync(std::string_view name, ResResponseCallback callback) = 0;
  virtual std::shared_ptr<const UIPackageBundles> LoadUIPackageBundle(std::string_view name) = 0;
  virtual void LoadUIPackageBundleAsync(std::string_view name, UIPackageCallback callback) = 0;
  virtual void UnloadUIPackageBundle(std::string_view name) = 0;
  virtual std::filesystem::path GetDatabasePath() const = 0;
  // The bytes of the text asset of that name; none when there is none.
  virtual std::optional<std::string> LoadHotfixBytes(std::string_view name) = 0;
};

}  // namespace framework
