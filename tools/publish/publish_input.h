#pragma once
// publish.json of a content folder, read and checked: every name that becomes a path segment is a
// plain file name, every asset exists as a file inside the folder, bundles are unique, kinds are
// 0, 1 or 2, dependencies name known bundles and form no cycle.
//
// publish.json: {"GameMainVersion", "CodeVersion", "DBVersion", "ResVersion": strings,
//   "module": path of the module image, "database": path of an SQL script,
//   "DownloadUrl", "Published": optional strings,
//   "bundles": [{"name", "kind", "assets": [paths], "dependencies": [names]}]}

#include <filesystem>
#include <string>
#include <vector>

namespace tools {

struct BundleInput {
  std::string name;
  int kind = 0;  // 0 start download, 1 packaged, 2 play download
  std::vector<std::string> assets;  // paths under the content folder, '/' separated
  std::vector<std::string> dependencies;
};

struct PublishInput {
  std::string gameMainVersion, codeVersion, dbVersion, resVersion;
  std::string downloadUrl, published;
  std::string module, database;
  std::vector<BundleInput> bundles;
  std::vector<std::string> warnings;
};

bool LoadPublishInput(const std::filesystem::path& contentDir, PublishInput& input, std::string& error);

// The asset kinds mapped by name: the engine's four and the plain file kinds.
bool IsMappedAssetExtension(const std::string& extension);

}  // namespace tools
