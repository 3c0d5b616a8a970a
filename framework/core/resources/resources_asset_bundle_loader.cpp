#include "framework/core/resources/resources_asset_bundle_loader.h"

#include <nlohmann/json.hpp>

#include <system_error>

#include "framework/core/event/app_event.h"
#include "framework/core/log/log.h"
#include "framework/core/resources/res_response.h"
#include "framework/core/update/asset_bundle_define.h"
#include "framework/core/update/asset_bundle_version.h"
#include "framework/core/update/bundle_manifest.h"
#include "platform/io/gzip.h"

namespace framework {

namespace {

// "lang/zh_cn.json" → name "zh_cn", extension ".json". A name or extension may come out empty.
void SplitAssetPath(std::string_view path, std::string_view& name, std::string_view& extension) {
  // The folder is cut off first, so a dot in a folder name is not taken for an extension:
  // "v1.2/readme" gives "readme" and no extension. The last dot splits the rest: "a.b.json" gives
  // "a.b" and ".json", while ".json" gives an empty name. Both results are views into `path` and
  // last only as long as its text.
  auto slash = path.find_last_of('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = file.rfind('.');
  if (dot == std::string_view::npos) {
    name = file;
    extension = {};
  } else {
    name = file.substr(0, dot);
    extension = file.substr(dot);
  }
}

bool IsUIPackageBundle(std::string_view itemName) {
  return itemName.starts_with("res_") || itemName.starts_with("desc_");
}

}  // namespace

// The state of one asynchronous load, kept alive by the step posted next. `next` indexes the path
// to open; once it equals the size of `paths`, the remaining step delivers. `first` is the caller
// that started the load; later callers are held in waitAsyncLoadActions.
struct ResourcesAssetBundleLoader::AsyncLoad {
  std::string name;
  std::string target;
  std::vector<std::string> paths;  // dependencies first, the target last
  size_t next = 0;
  ResResponseCallback first;
};

ResourcesAssetBundleLoader::ResourcesAssetBundleLoader(const platform::WritableStore* store,
                                                       const platform::PackagedFiles* packaged,
                                                       platform::MainThreadQueue& queue, ResUpdateSettings settings)
    : store_(store), packaged_(packaged), queue_(queue), settings_(settings) {}

ResourcesAssetBundleLoader::~ResourcesAssetBundleLoader() {
  if (mappingReceipt_) mappingReceipt_->Dispose();
  if (playMappingReceipt_) playMappingReceipt_->Dispose();
}

void ResourcesAssetBundleLoader::Init() {
  if (mappingReceipt_) return;
  std::weak_ptr<char> alive = alive_;
  mappingReceipt_ = AppEvent::OnEvent(AssetBundleDefine::EVENT_UPDATE_SUCCESS_ON_GAMESTART,
                                      MakeEventAction([this, alive](const ObjectRef&) {
                                        if (!alive.expired()) MappingRes();
                                      }));
  // The bundles of the play download are found by name once they are all stored.
  playMappingReceipt_ = AppEvent::OnEvent(AssetBundleDefine::EVENT_UPDATESUCCESSONGAMING,
                                          MakeEventAction([this, alive](const ObjectRef&) {
                                            if (!alive.expired()) MappingRes();
                                          }));
}

// Posted actions capture `this`, so each is wrapped in a check of alive_, which expires with the
// loader. An action still queued at that point is dropped, and the callback it carries is never
// called.
void ResourcesAssetBundleLoader::Later(std::function<void()> action) {
  std::weak_ptr<char> alive = alive_;
  queue_.Post([alive, action = std::move(action)] {
    if (!alive.expired()) action();
  });
}

void ResourcesAssetBundleLoader::ReadManifest() {
  if (!store_) return;
  const std::string rel = AssetBundleDefine::LocalPath(AssetBundleDefine::MANIFEST_FILE);
  if (!store_->Exists(rel)) return;
  std::string error;
  auto bytes = store_->ReadAll(rel, settings_.maxManifestBytes);
  auto table = bytes ? BundleManifest::FromBundle(std::move(*bytes), settings_, &error) : std::nullopt;
  if (!table) {
    Log::Error("manifest not read: " + (bytes ? error : std::string("unreadable or too long")));
    return;
  }
  dependentAssetBundles.clear();
  for (auto& [bundleName, names] : *table) dependentAssetBundles[bundleName] = std::move(names);
}

// May run again on a later event: the list tables are added to and overwritten, not cleared, and
// cached bundles and responses stay as they are. The closing broadcast goes out even when a list
// is missing or unreadable, so listeners are not left waiting.
void ResourcesAssetBundleLoader::MappingRes() {
  ReadManifest();

  const std::string listRel = AssetBundleDefine::LocalPath(AssetBundleDefine::VERSION_LOCAL_FILE);
  std::optional<std::string> packagedList = packaged_ ? packaged_->Read(listRel) : std::nullopt;
  if (!packagedList) {
    const std::string where = packaged_ ? (packaged_->root() / listRel).string() : listRel;
    Log::Error("无法读取StreamingAsset中的文件配置 url : " + where);
  } else {
    std::string why;
    // The packaged list is gzip data and has to be inflated, while the stored list further down is
    // parsed as it was read. The same size limit applies to both.
    auto text = platform::GzipInflate(*packagedList, settings_.maxListBytes, &why);
    if (!text) {
      Log::Warning("packaged list: " + why);
      Log::Error("version.bytes bytes => string 失败");
    } else {
      MapList(*text, packaged_->root() / AssetBundleDefine::READ_ONLY_DIR / AssetBundleDefine::RuntimePlatformName(),
              true);
    }
  }

  const std::string storedRel = AssetBundleDefine::LocalPath(AssetBundleDefine::VERSION_FILE);
  if (store_ && store_->Exists(storedRel)) {
    if (auto text = store_->ReadAll(storedRel, settings_.maxListBytes)) {
      MapList(*text, store_->FullPath(AssetBundleDefine::AssetBundlesDir) / AssetBundleDefine::RuntimePlatformName(),
              false);
    } else {
      Log::Error("version.bytes bytes => string 失败");
    }
  }
  AppEvent::BroadCastEvent(AssetBundleDefine::EVENT_UI_UPDATE_COMPOLETE);
}

void ResourcesAssetBundleLoader::MapList(std::string_view listText, const std::filesystem::path& folder,
                                         bool fromPackaged) {
  if (folder.empty()) return;
  if (listText.empty()) {
    Log::Error("version.bytes bytes => string 失败");
    return;
  }
  std::string why;
  auto list = AssetBundleVersion::Parse(listText, &why);
  if (!list) {
    Log::Warning("resource list: " + why);
    Log::Error("version文件反序列化失败");
    return;
  }
  // One listing of the folder instead of one look-up per entry.
  std::unordered_set<std::string> present;
  // Only stored entries are checked against the folder; packaged ones are taken as listed. If the
  // folder cannot be read, `present` stays empty and no stored entry is mapped, which leaves the
  // packaged mappings in place.
  if (!fromPackaged) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      present.insert(it->path().filename().string());
  }
  const std::string prefix = folder.string() + "/";
  for (const auto& entry : list->AssetBundleVersionItems) {
    // Checked before the entry contributes to a path. A refused entry is skipped alone; the rest
    // of the list is still mapped.
    if (auto problem = entry.NameProblem()) {
      Log::Error("resource list entry refused, not mapped: " + *problem);
      continue;
    }
    std::string fileName = entry.FileName();
    if (!fromPackaged && !present.contains(fileName)) continue;
    std::string path = prefix + fileName;
    // The name now points to the newest file, so dependencies named in the manifest resolve to the
    // stored bundle when there is one. The reverse table keeps the packaged and the stored path,
    // both leading to the same name.
    bundleNameToPath_[entry.ItemName] = path;
    pathToBundleName_[path] = entry.ItemName;
    // A UI package is known by the name of the first asset in its bundle, not by the bundle's
    // name. With "ui/shop.bytes" first in both a "desc_" and a "res_" bundle, both paths land in
    // the record "shop". Each half is overwritten separately, so a stored "desc_" bundle can be
    // paired with a packaged "res_" one. The assets of these bundles are not reachable through
    // LoadAsset.
    if (IsUIPackageBundle(entry.ItemName)) {
      if (entry.AssetsList.empty()) continue;
      std::string_view packageName, extension;
      SplitAssetPath(entry.AssetsList.front(), packageName, extension);
      if (packageName.empty()) continue;
      auto& record = uiPackageToAssetBundle[std::string(packageName)];
      (entry.ItemName.starts_with("desc_") ? record.DescBundle : record.ResBundle) = path;
      continue;
    }
    for (const auto& assetPath : entry.AssetsList) {
      std::string_view name, extension;
      SplitAssetPath(assetPath, name, extension);
      if (name.empty() || extension.empty() || !AssetBundleDefine::IsMappingAssetType(extension)) continue;
      auto [it, added] = assetToAssetBundlePath.try_emplace(std::string(name), path);
      // The later entry wins, within one list as well as between lists. This is why the stored
      // list must be mapped after the packaged one.
      if (!added) it->second = path;
    }
  }
  Log::Info("资源映射 资源数量 = " + std::to_string(assetToAssetBundlePath.size()) +
            " UI包数量 = " + std::to_string(uiPackageToAssetBundle.size()));
}

std::string ResourcesAssetBundleLoader::BundlePathOf(std::string_view name) const {
  auto it = assetToAssetBundlePath.find(std::string(name));
  return it == assetToAssetBundlePath.end() ? std::string() : it->second;
}

// The pointer leads into the table and is not owned by the caller; adding other packages does not
// invalidate it.
const UIPackageAsset* ResourcesAssetBundleLoader::uiPackage(std::string_view name) const {
  auto it = uiPackageToAssetBundle.find(std::string(name));
  return it == uiPackageToAssetBundle.end() ? nullptr : &it->second;
}

ResourcesAssetBundleLoader::Bundle ResourcesAssetBundleLoader::OpenBundle(const std::string& path) {
  std::string error;
  // Counted before the attempt, so a bundle that fails to open is counted too.
  ++bundleOpens_;
  std::shared_ptr<const platform::BundleReader> bundle = platform::BundleReader::Open(path, &error);
  if (!bundle) Log::Error("bundle not opened: " + path + ": " + error);
  return bundle;
}

std::vector<std::string> ResourcesAssetBundleLoader::DependencyPathsOf(const std::string& path) const {
  // Depth first, dependencies before what needs them; each bundle once, cycles cut.
  std::vector<std::string> order;
  // Starting with the target in `seen` keeps a cycle from listing it as its own dependency. If A
  // needs B and C, and B needs C, the walk from A gives C, B.
  std::unordered_set<std::string> seen{path};
  std::function<void(const std::string&)> visit = [&](const std::string& at) {
    auto name = pathToBundleName_.find(at);
    if (name == pathToBundleName_.end()) return;
    auto deps = dependentAssetBundles.find(name->second);
    if (deps == dependentAssetBundles.end()) return;
    for (const auto& dep : deps->second) {
      auto depPath = bundleNameToPath_.find(dep);
      // A dependency that no list maps is passed over without a message.
      if (depPath == bundleNameToPath_.end() || !seen.insert(depPath->second).second) continue;
      visit(depPath->second);
      // A cached bundle is left out of the result but was still visited, since its own
      // dependencies may have been released in the meantime.
      if (!assetBundleCache.contains(depPath->second)) order.push_back(depPath->second);
    }
  };
  visit(path);
  return order;
}

ResourcesAssetBundleLoader::Bundle ResourcesAssetBundleLoader::LoadBundleByPath(const std::string& path, bool cache) {
  if (auto it = assetBundleCache.find(path); it != assetBundleCache.end()) return it->second;
  for (const auto& dep : DependencyPathsOf(path)) {
    if (assetBundleCache.contains(dep)) continue;
    // A dependency that fails to open is logged by OpenBundle and does not stop the target from
    // being opened.
    if (auto bundle = OpenBundle(dep); bundle && cache) assetBundleCache.emplace(dep, std::move(bundle));
  }
  Bundle bundle = OpenBundle(path);
  if (bundle && cache) assetBundleCache.emplace(path, bundle);
  return bundle;
}

// The cache holds a bundle under its file path and also under each asset name that asked for it,
// so one bundle can fill several entries. ReleaseBundle relies on comparing the bundles rather
// than the keys for this reason.
ResourcesAssetBundleLoader::Bundle ResourcesAssetBundleLoader::LoadAssetBundle(std::string_view name, bool cache) {
  const std::string key(name);
  if (auto it = assetBundleCache.find(key); it != assetBundleCache.end()) return it->second;
  const std::string path = BundlePathOf(name);
  if (path.empty()) return nullptr;
  Bundle bundle = LoadBundleByPath(path, cache);
  if (bundle && cache) assetBundleCache.try_emplace(key, bundle);
  return bundle;
}

std::shared_ptr<IResResponse> ResourcesAssetBundleLoader::MakeResponse(std::string_view name, const Bundle& bundle) {
  if (!bundle) return nullptr;
  for (const auto& assetPath : bundle->Names()) {
    std::string_view assetName, extension;
    SplitAssetPath(assetPath, assetName, extension);
    // The first asset with this name and a mapped type is taken, so of two assets that differ only
    // in extension the one earlier in the bundle's order is returned.
    if (assetName != name || !AssetBundleDefine::IsMappingAssetType(extension)) continue;
    auto bytes = bundle->Read(assetPath);
    if (!bytes) {
      Log::Error("asset not read from its bundle: " + assetPath);
      return nullptr;
    }
    auto asset = std::make_shared<ResAsset>(ResAsset{std::string(name), std::string(extension), std::move(*bytes)});
    auto response = std::make_shared<ResResponse>(std::string(name), std::move(asset));
    // Only a success is cached; after a failure the next load tries again.
    resResponseCache[std::string(name)] = response;
    return response;
  }
  return nullptr;
}

std::shared_ptr<IResResponse> ResourcesAssetBundleLoader::LoadAsset(std::string_view name) {
  if (name.empty()) return nullptr;
  if (auto it = resResponseCache.find(std::string(name)); it != resResponseCache.end()) return it->second;
  Bundle bundle = LoadAssetBundle(name, true);
  if (!bundle) return nullptr;
  return MakeResponse(name, bundle);
}

void ResourcesAssetBundleLoader::LoadAssetAsync(std::string_view name, ResResponseCallback callback) {
  const std::string key(name);
  // The one case where the callback runs inside the call.
  if (auto it = resResponseCache.find(key); it != resResponseCache.end()) {
    if (callback) callback(it->second);
    return;
  }
  const std::string path = BundlePathOf(name);
  if (path.empty()) {
    // Answered with none rather than never: a caller waiting on the answer must hear one.
    Log::Warning("asset not mapped: " + key);
    Later([callback] {
      if (callback) callback(nullptr);
    });
    return;
  }
  // The check is by bundle, not by asset: if "a" and "b" share a bundle and "a" is loading, "b"
  // waits here instead of opening the file a second time. AsyncStep answers it when the load ends.
  if (asyncLoadingAssetBundlePath.contains(path)) {
    waitAsyncLoadActions[key].push_back(std::move(callback));
    return;
  }
  asyncLoadingAssetBundlePath.insert(path);
  auto load = std::make_shared<AsyncLoad>();
  load->name = key;
  load->target = path;
  load->paths = DependencyPathsOf(path);
  load->paths.push_back(path);
  load->first = std::move(callback);
  Later([this, load] { AsyncStep(load); });
}

// Each run opens at most one file and posts the next run. With two dependencies `paths` has three
// entries, so three runs open files and a fourth delivers the answers.
void ResourcesAssetBundleLoader::AsyncStep(std::shared_ptr<AsyncLoad> load) {
  if (load->next < load->paths.size()) {
    // One bundle file per frame.
    const std::string& path = load->paths[load->next++];
    // Checked again because a synchronous load may have opened this bundle since the list of paths
    // was made.
    if (!assetBundleCache.contains(path)) {
      if (auto bundle = OpenBundle(path)) assetBundleCache.emplace(path, std::move(bundle));
    }
    Later([this, load] { AsyncStep(load); });
    return;
  }
  // Cleared before any callback runs, so a callback that asks for another asset of this bundle
  // starts its own load instead of queueing behind one that is finishing.
  asyncLoadingAssetBundlePath.erase(load->target);
  Bundle bundle;
  if (auto it = assetBundleCache.find(load->target); it != assetBundleCache.end()) bundle = it->second;
  if (bundle) assetBundleCache.try_emplace(load->name, bundle);

  auto responseOf = [&](const std::string& name) -> std::shared_ptr<IResResponse> {
    // A response made by a synchronous load in the meantime is reused, so all callers share one
    // object.
    if (auto it = resResponseCache.find(name); it != resResponseCache.end()) return it->second;
    auto response = MakeResponse(name, bundle);
    if (!response) Log::Error("异步加载失败 = " + name);
    return response;
  };
  auto response = responseOf(load->name);
  if (load->first) load->first(response);

  // Waiters of every name whose bundle this was, the first caller's name first.
  std::vector<std::string> names;
  if (waitAsyncLoadActions.contains(load->name)) names.push_back(load->name);
  for (const auto& [name, callbacks] : waitAsyncLoadActions)
    if (name != load->name && BundlePathOf(name) == load->target) names.push_back(name);
  for (const auto& name : names) {
    // The callbacks are taken out of the table before they run, and the names were collected
    // beforehand, because a callback may start loads that add waiters to the same table.
    auto node = waitAsyncLoadActions.extract(name);
    if (node.empty()) continue;
    Log::Debug("加载完成回调，并且移除 = " + name);
    if (bundle) assetBundleCache.try_emplace(name, bundle);
    auto waiting = responseOf(name);
    for (auto& callback : node.mapped())
      if (callback) callback(waiting);
  }
}

std::vector<std::shared_ptr<IResResponse>> ResourcesAssetBundleLoader::LoadSceneTemplateItems(
    const std::vector<std::string>& names) {
  std::vector<std::shared_ptr<IResResponse>> responses;
  // Names that fail to load are left out, so the result can be shorter than `names` and positions
  // need not match.
  for (const auto& name : names)
    if (auto response = LoadAsset(name)) responses.push_back(std::move(response));
  return responses;
}

void ResourcesAssetBundleLoader::ReleaseSceneTemplateItems(const std::vector<std::string>& names) {
  for (const auto& name : names) UnloadAsset(name);
}

void ResourcesAssetBundleLoader::ReleaseBundle(const Bundle& bundle) {
  // Removes the path entry and every asset-name entry of the bundle together. Its dependencies
  // stay cached, and the reader itself lives on while someone else still holds it.
  std::erase_if(assetBundleCache, [&](const auto& entry) { return entry.second == bundle; });
}

void ResourcesAssetBundleLoader::UnloadAsset(std::string_view name) {
  if (name.empty()) return;
  const std::string key(name);
  if (auto it = resResponseCache.find(key); it != resResponseCache.end()) {
    // The copy keeps the response alive, and the erase below goes by key rather than by iterator,
    // because handlers of the unload event may change the cache.
    auto response = it->second;
    if (response->IsGamobject() && response->ReferencesCount() > 0)
      Log::Error("当前有未被正确释放的对象, 强制卸载后可能会引起显示异常 = " + key);
    response->UnLoad();
    resResponseCache.erase(key);
    // Dropping the response leaves its bundle cached, so loading the asset again needs no file to
    // be opened. Only when no response is cached does an unload release the bundle.
    return;
  }
  if (auto it = assetBundleCache.find(key); it != assetBundleCache.end()) {
    Log::Debug("释放资源 = " + key);
    // Passed as a copy: a reference into the cache would be destroyed by the erase while it is
    // still being compared.
    ReleaseBundle(Bundle(it->second));
  }
}

std::shared_ptr<IResResponse> ResourcesAssetBundleLoader::LoadScene(std::string_view name) { return LoadAsset(name); }

void ResourcesAssetBundleLoader::UnloadScene(std::string_view name) { UnloadAsset(name); }

void ResourcesAssetBundleLoader::UnloadUnUseAsset() { assetBundleCache.clear(); }

void ResourcesAssetBundleLoader::LoadSceneAsync(std::string_view name, ResResponseCallback callback) {
  LoadAssetAsync(name, std::move(callback));
}

std::shared_ptr<const UIPackageBundles> ResourcesAssetBundleLoader::LoadUIPackageBundle(std::string_view name) {
  const UIPackageAsset* record = uiPackage(name);
  if (!record) return nullptr;
  auto load = [&](const std::string& path) -> Bundle {
    if (path.empty()) return nullptr;
    return LoadBundleByPath(path, true);
  };
  auto bundles = std::make_shared<UIPackageBundles>(UIPackageBundles{load(record->DescBundle), load(record->ResBundle)});
  // One half is enough for an answer, so callers must be ready for a null `desc` or `res`.
  if (!bundles->desc && !bundles->res) return nullptr;
  return bundles;
}

// Both halves load in a single posted step, not one file at a time as in AsyncStep. The callback
// comes later even when the bundles are cached, and the name is copied because the view may be
// gone by then.
void ResourcesAssetBundleLoader::LoadUIPackageBundleAsync(std::string_view name, UIPackageCallback callback) {
  std::string key(name);
  Later([this, key, callback = std::move(callback)] {
    auto bundles = LoadUIPackageBundle(key);
    if (callback) callback(bundles);
  });
}

void ResourcesAssetBundleLoader::UnloadUIPackageBundle(std::string_view name) {
  const UIPackageAsset* record = uiPackage(name);
  if (!record) return;
  for (const auto* path : {&record->DescBundle, &record->ResBundle}) {
    // A half without a bundle has an empty path and is simply not found. The copy is needed here
    // for the same reason as in UnloadAsset.
    if (auto it = assetBundleCache.find(*path); it != assetBundleCache.end()) ReleaseBundle(Bundle(it->second));
  }
}

std::filesystem::path ResourcesAssetBundleLoader::GetDatabasePath() const {
  return store_ ? store_->FullPath("database.dat") : std::filesystem::path();
}

std::optional<std::string> ResourcesAssetBundleLoader::LoadHotfixBytes(std::string_view name) {
  auto response = LoadAsset(name);
  // Assets of a non-text kind give none, though their response stays cached after the call. The
  // bytes returned are a copy, unaffected by a later unload.
  if (!response || !response->Data() || !response->Data()->IsText()) return std::nullopt;
  return response->Data()->bytes;
}

}  // namespace framework
