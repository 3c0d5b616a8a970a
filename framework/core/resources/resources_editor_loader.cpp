#include "framework/core/resources/resources_editor_loader.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "framework/core/log/log.h"
#include "framework/core/resources/res_response.h"
#include "platform/io/writable_store.h"

namespace framework {

namespace {
constexpr uint64_t kMaxAssetBytes = 256ull * 1024 * 1024;

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::error_code ec;
  // The error_code overloads do not throw: a missing file gives false, and a failed file_size()
  // gives the largest uintmax_t, which is over the limit, so both end as none.
  if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > kMaxAssetBytes)
    return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  // An empty file inserts nothing and sets failbit on out, yet str() still gives an empty text, so
  // the result is an empty asset and not a failure.
  out << in.rdbuf();
  return out.str();
}
}  // namespace

ResourcesEditorLoader::ResourcesEditorLoader(const engine::BuiltinAssets& builtin, std::filesystem::path root,
                                             platform::MainThreadQueue& queue)
    : builtin_(builtin), root_(std::move(root)), queue_(queue) {}

void ResourcesEditorLoader::MappingRes() {
  const std::string* text = builtin_.Text("Config/ResourcesMap");
  // With exceptions off, malformed JSON comes back as a discarded value, which fails the
  // is_object() test just as an absent text does.
  auto doc = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  const auto target = doc.is_object() ? doc.find("target") : doc.end();
  if (!text || !doc.is_object() || target == doc.end() || !target->is_array()) {
    Log::Error("无法加载资源映射配置文件");
    return;
  }
  for (const auto& record : *target) {
    if (!record.is_object()) continue;
    auto fileName = record.find("fileName");
    auto filePath = record.find("filePath");
    if (fileName == record.end() || filePath == record.end() || !fileName->is_string() || !filePath->is_string())
      continue;
    assetPathMapping.try_emplace(fileName->get<std::string>(), filePath->get<std::string>());
  }
  Log::Info("资源映射文件加载成功 总计 = " + std::to_string(assetPathMapping.size()));
}

std::optional<std::string> ResourcesEditorLoader::PathOf(std::string_view name) const {
  if (name.empty()) return std::nullopt;
  if (assetPathMapping.empty()) Log::Error("资源映射文件数量为0");
  auto it = assetPathMapping.find(std::string(name));
  return it == assetPathMapping.end() ? std::string(name) : it->second;
}

std::shared_ptr<IResResponse> ResourcesEditorLoader::LoadAsset(std::string_view name) {
  auto path = PathOf(name);
  if (!path || path->empty()) return nullptr;
  const std::string key(name);
  // The cache is keyed by name, not by path: two names mapped to one file are read and held
  // separately.
  if (auto it = resResponseDic.find(key); it != resResponseDic.end()) return it->second;
  std::optional<std::string> bytes;
  // The map is built in, but its paths still may not leave the authoring folder.
  if (!root_.empty() && platform::WritableStore::IsSafeRelativePath(*path)) bytes = ReadFile(root_ / *path);
  if (!bytes) {
    Log::Error("Editor下资源加载失败 = " + key);
    return nullptr;
  }
  auto asset = std::make_shared<ResAsset>(
      ResAsset{key, std::filesystem::path(*path).extension().string(), std::move(*bytes)});
  auto response = std::make_shared<ResResponse>(key, std::move(asset));
  resResponseDic[key] = response;
  return response;
}

void ResourcesEditorLoader::LoadAssetAsync(std::string_view name, ResResponseCallback callback) {
  if (auto it = resResponseDic.find(std::string(name)); it != resResponseDic.end()) {
    // A cached asset is answered inside this call, any other later from the queue, so callers must
    // cope with both orders.
    if (callback) callback(it->second);
    return;
  }
  std::weak_ptr<char> alive = alive_;
  // The name is copied into the task because the view may no longer be valid when the task runs.
  queue_.Post([this, alive, key = std::string(name), callback = std::move(callback)] {
    if (alive.expired()) return;
    auto response = LoadAsset(key);
    if (callback) callback(response);
  });
}

std::vector<std::shared_ptr<IResResponse>> ResourcesEditorLoader::LoadSceneTemplateItems(
    const std::vector<std::string>& names) {
  // Names that fail to load are left out, so the result can be shorter than names and its indexes
  // need not match.
  std::vector<std::shared_ptr<IResResponse>> responses;
  for (const auto& name : names)
    if (auto response = LoadAsset(name)) responses.push_back(std::move(response));
  return responses;
}

void ResourcesEditorLoader::ReleaseSceneTemplateItems(const std::vector<std::string>& names) {
  for (const auto& name : names) UnloadAsset(name);
}

void ResourcesEditorLoader::UnloadAsset(std::string_view name) {
  auto it = resResponseDic.find(std::string(name));
  if (it == resResponseDic.end()) return;
  // This copy keeps the response alive once erase() has dropped the cache's pointer, so that
  // UnLoad() can still be called on it.
  auto response = it->second;
  resResponseDic.erase(it);
  response->UnLoad();
}

void ResourcesEditorLoader::LoadUIPackageBundleAsync(std::string_view, UIPackageCallback callback) {
  std::weak_ptr<char> alive = alive_;
  queue_.Post([alive, callback = std::move(callback)] {
    if (!alive.expired() && callback) callback(nullptr);
  });
}

std::filesystem::path ResourcesEditorLoader::GetDatabasePath() const {
  return root_.empty() ? std::filesystem::path() : root_ / "ClientResources/Database/all_data.db";
}

std::optional<std::string> ResourcesEditorLoader::LoadHotfixBytes(std::string_view name) {
  auto response = LoadAsset(name);
  if (!response || !response->Data() || !response->Data()->IsText()) return std::nullopt;
  return response->Data()->bytes;
}

}  // namespace framework
