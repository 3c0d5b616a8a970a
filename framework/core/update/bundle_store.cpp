#include "framework/core/update/bundle_store.h"

#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "framework/core/log/log.h"
#include "framework/core/update/asset_bundle_define.h"
#include "framework/core/update/asset_bundle_version.h"
#include "framework/core/update/install_set.h"

namespace framework {

namespace fs = std::filesystem;

namespace {
void AddNames(const std::optional<std::string>& listText, std::unordered_set<std::string>& into) {
  if (!listText) return;
  auto list = AssetBundleVersion::Parse(*listText);
  if (!list) return;
  for (const auto& entry : list->AssetBundleVersionItems)
    if (!entry.NameProblem()) into.insert(entry.FileName());
}

// Bytes of the files under `folder`; with `onlyUnshared` a file with another name elsewhere (a
// kept set's link to a file in use) is left out, as it takes no room of its own.
uint64_t FolderBytes(const fs::path& folder, bool onlyUnshared) {
  uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    if (!it->is_regular_file(e)) continue;
    if (onlyUnshared && it->hard_link_count(e) > 1) continue;
    total += it->file_size(e);
  }
  return total;
}
}  // namespace

size_t BundleStore::CollectUnreferenced(uint64_t maxListBytes) {
  const std::string listRel = AssetBundleDefine::LocalPath(AssetBundleDefine::VERSION_FILE);
  const auto inUse = store_.ReadAll(listRel, maxListBytes);
  // Without a readable list in use nothing says what is referenced: keep everything.
  if (!inUse) return 0;
  std::unordered_set<std::string> keep = {std::string(AssetBundleDefine::VERSION_FILE),
                                          std::string(AssetBundleDefine::MANIFEST_FILE)};
  AddNames(inUse, keep);
  AddNames(InstallSet(store_).ReadPrevious(listRel, maxListBytes), keep);
  const fs::path folder = store_.FullPath(AssetBundleDefine::AssetBundlesDir) / AssetBundleDefine::RuntimePlatformName();
  size_t removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code kind;
    if (!it->is_regular_file(kind) || keep.contains(name) || name.find(".tmp.") != std::string::npos) continue;
    std::error_code gone;
    if (fs::remove(it->path(), gone)) ++removed;
  }
  if (removed > 0) Log::Info("removed " + std::to_string(removed) + " bundles that no kept list names");
  return removed;
}

uint64_t BundleStore::BytesUsed() const {
  uint64_t total = FolderBytes(store_.FullPath(AssetBundleDefine::AssetBundlesDir), false) +
                   FolderBytes(store_.FullPath(InstallSet::kFolder), true);
  for (const auto& name : InstallSet::Names()) {
    if (name.starts_with(AssetBundleDefine::AssetBundlesDir)) continue;  // counted with the folder
    std::error_code e;
    const auto size = fs::file_size(store_.FullPath(name), e);
    if (!e) total += size;
  }
  return total;
}

}  // namespace framework
