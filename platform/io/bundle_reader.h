#pragma once
// A resource bundle: a ZIP archive of named assets ("lang/zh_cn.json", …), read with libzip.
// Open refuses an archive with an entry name that is absolute, contains a ".." segment, a
// backslash or a control character, or is duplicated. Read inflates at most maxBytes: an entry
// whose declared or real size is larger is refused, so a zip bomb costs no more than the cap.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class BundleReader {
 public:
  static std::unique_ptr<BundleReader> Open(const std::filesystem::path& path, std::string* error);
  static std::unique_ptr<BundleReader> OpenMemory(std::string bytes, std::string* error);
  ~BundleReader();
  BundleReader(const BundleReader&) = delete;
  BundleReader& operator=(const BundleReader&) = delete;

  // Asset paths as stored, folders left out, in archive order.
  const std::vector<std::string>& Names() const { return names_; }
  bool Has(std::string_view assetPath) const;
  std::optional<std::string> Read(std::string_view assetPath, uint64_t maxBytes = 64ull * 1024 * 1024) const;

  // The manifest bundle's file name and its one asset.
  static constexpr const char* kManifestBundle = "manifest.bytes";
  static constexpr const char* kManifestAsset = "manifest.json";

 private:
  struct Archive;
  explicit BundleReader(std::unique_ptr<Archive> archive, std::vector<std::string> names);
  static std::unique_ptr<BundleReader> FromArchive(std::unique_ptr<Archive> archive, std::string* error);

  std::unique_ptr<Archive> archive_;
  std::vector<std::string> names_;
};

}  // namespace platform
