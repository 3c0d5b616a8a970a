#pragma once
// What a publication did, and how it differs from the previous one.

#include <filesystem>
#include <string>
#include <vector>

namespace tools {

struct PublishReport {
  bool hadPrevious = false;
  std::string gameMainVersion;
  std::string codeVersion, previousCodeVersion;
  std::string dbVersion, previousDbVersion;
  std::string resVersion, previousResVersion;
  bool codeChanged = false, dbChanged = false;  // content, whatever the versions say
  std::vector<std::string> added, changed, removed;  // bundle names
  size_t bundles = 0;
  std::vector<std::string> warnings;
  std::filesystem::path recordPath;
  std::string publicKey;  // base64, of the (first) key that signed
  std::filesystem::path rootPath;  // the root of trust written, if one was

  // The lines a person reads: versions, bundles added / changed / removed, warnings.
  std::vector<std::string> Lines() const;
};

}  // namespace tools
