#include "framework/core/resources/resources_mgr_service.h"

#include "engine/assets/builtin_assets.h"
#include "engine/core/process_state.h"
#include "framework/core/game_env.h"
#include "framework/core/log/log.h"
#include "framework/core/resources/resources_asset_bundle_loader.h"
#include "framework/core/resources/resources_editor_loader.h"
#include "platform/io/timer_service.h"
#include "platform/main_thread_queue.h"

namespace framework {

namespace {
[[maybe_unused]] const bool kResetRegistered =
    engine::ProcessState::Register("ResourcesMgrService", 2, [] { ResourcesMgrService::ResetForTests(); });
}  // namespace

namespace {
// The unique_ptr itself is handed out by reference, so that ResetForTests() can put another
// manager in its place.
std::unique_ptr<ResourcesMgrService>& Holder() {
  static std::unique_ptr<ResourcesMgrService> instance = std::make_unique<ResourcesMgrService>();
  return instance;
}

// The editor loader keeps a reference to its built-in assets, so the default has to be a static
// that outlives Init().
const engine::BuiltinAssets& DefaultBuiltin() {
  static const engine::BuiltinAssets builtin;
  return builtin;
}
}  // namespace

std::filesystem::path ResourcesConfig::DefaultEditorRoot() { return engine::BuiltinAssets::DefaultRoot() / "remote"; }

ResourcesMgrService::~ResourcesMgrService() = default;

ResourcesMgrService& ResourcesMgrService::Instance() { return *Holder(); }

// The previous manager is destroyed here, so references taken from Instance() earlier must not be
// used afterwards.
void ResourcesMgrService::ResetForTests() { Holder() = std::make_unique<ResourcesMgrService>(); }

// Only stores the settings. Once a loader exists Init() returns early, so a later Configure() does
// not rebuild it.
void ResourcesMgrService::Configure(ResourcesConfig config) { config_ = std::move(config); }

void ResourcesMgrService::Init() {
  if (resourcesLoad_) return;
  platform::MainThreadQueue& queue = config_.queue ? *config_.queue : platform::MainThreadQueue::Instance();
  if (config_.packaged) config_.packaged->Index();
  if (config_.mode == AssetLoadType::Assetbundle) {
    if (config_.store) {
      assetBundleResUpdate_ = std::make_unique<AssetBundleResUpdate>(
          *config_.store, config_.packaged, config_.httpFactory,
          config_.timers ? *config_.timers : platform::TimerService::Instance(), config_.update);
      assetBundleResUpdate_->Init();
    } else {
      Log::Error("resource manager has no data folder: nothing is downloaded");
    }
    resourcesLoad_ = std::make_unique<ResourcesAssetBundleLoader>(config_.store, config_.packaged, queue, config_.update);
  } else {
    // The authoring folder exists only in development; a release build reads none.
    std::filesystem::path root = CurrentGameEnv() == GameMakeEnv::Dev ? config_.editorRoot : std::filesystem::path();
    resourcesLoad_ = std::make_unique<ResourcesEditorLoader>(config_.builtin ? *config_.builtin : DefaultBuiltin(),
                                                             std::move(root), queue);
  }
  resourcesLoad_->Init();
}

std::shared_ptr<IResResponse> ResourcesMgrService::LoadAsset(std::string_view name) {
  return resourcesLoad_ ? resourcesLoad_->LoadAsset(name) : nullptr;
}

void ResourcesMgrService::UnloadAsset(std::string_view name) {
  if (resourcesLoad_) resourcesLoad_->UnloadAsset(name);
}

std::shared_ptr<const UIPackageBundles> ResourcesMgrService::LoadUIPackage(std::string_view name) {
  return resourcesLoad_ ? resourcesLoad_->LoadUIPackageBundle(name) : nullptr;
}

void ResourcesMgrService::LoadAssetAsync(std::string_view name, ResResponseCallback callback) {
  if (resourcesLoad_) {
    resourcesLoad_->LoadAssetAsync(name, std::move(callback));
  } else if (callback) {
    // The caller is told at once, inside this call, so it is not left waiting for an answer that
    // no loader will give.
    callback(nullptr);
  }
}

void ResourcesMgrService::LoadUIPackageAsync(std::string_view name, UIPackageCallback callback) {
  if (resourcesLoad_) {
    resourcesLoad_->LoadUIPackageBundleAsync(name, std::move(callback));
  } else if (callback) {
    callback(nullptr);
  }
}

void ResourcesMgrService::RemoveUIPackage(std::string_view name) {
  if (resourcesLoad_) resourcesLoad_->UnloadUIPackageBundle(name);
}

void ResourcesMgrService::StartGameUpdateResources(std::string root, UpdateProgressCallback callback,
                                                   SignedResources signedResources) {
  if (!callback) return;
  if (!assetBundleResUpdate_) {
    Log::Error("resource update unavailable: the manager is not initialised in the Assetbundle mode with a data folder");
    return;
  }
  assetBundleResUpdate_->DownloadProgressCallback = std::move(callback);
  assetBundleResUpdate_->UpdateGameResources(std::move(root), std::move(signedResources));
}

void ResourcesMgrService::GamingUpdateResources(UpdateProgressCallback callback) {
  if (!callback || !assetBundleResUpdate_) return;
  assetBundleResUpdate_->DownloadProgressCallback = std::move(callback);
  assetBundleResUpdate_->GameingDownload();
}

void ResourcesMgrService::StopGamingUpdate() {
  if (!assetBundleResUpdate_) return;
  // The download is stopped first and the callback dropped after. Only the gameingLoad download is
  // stopped, but the shared slot is cleared whichever update filled it.
  assetBundleResUpdate_->StopDownload(AssetPathType::gameingLoad);
  assetBundleResUpdate_->DownloadProgressCallback = nullptr;
}

std::optional<std::string> ResourcesMgrService::LoadHotfixBytes(std::string_view name) {
  return resourcesLoad_ ? resourcesLoad_->LoadHotfixBytes(name) : std::nullopt;
}

std::filesystem::path ResourcesMgrService::GetDatabasePath() const {
  return resourcesLoad_ ? resourcesLoad_->GetDatabasePath() : std::filesystem::path();
}

std::vector<std::shared_ptr<IResResponse>> ResourcesMgrService::LoadSceneTemplateItems(
    const std::vector<std::string>& names) {
  return resourcesLoad_ ? resourcesLoad_->LoadSceneTemplateItems(names) : std::vector<std::shared_ptr<IResResponse>>();
}

void ResourcesMgrService::ReleaseSceneItems(const std::vector<std::string>& names) {
  if (resourcesLoad_) resourcesLoad_->ReleaseSceneTemplateItems(names);
}

std::shared_ptr<IResResponse> ResourcesMgrService::LoadScene(std::string_view name) {
  return resourcesLoad_ ? resourcesLoad_->LoadScene(name) : nullptr;
}

void ResourcesMgrService::UnloadScene(std::string_view name) {
  if (resourcesLoad_) resourcesLoad_->UnloadScene(name);
}

}  // namespace framework
