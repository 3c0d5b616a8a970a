#pragma once
// Writes a resource bundle (see bundle_reader.h). The bytes depend only on the assets added:
// entries sorted by path, fixed timestamps, fixed compression, so equal input gives equal files.

#include <filesystem>
#include <map>
#include <string>

namespace platform {

class BundleWriter {
 public:
  // A later Add of the same path replaces the earlier one.
  void Add(std::string assetPath, std::string bytes);
  // Builds the archive and writes it atomically. False (with `error`) for an unsafe asset path or
  // a write failure.
  bool WriteTo(const std::filesystem::path& path, std::string* error);
  // The archive bytes; nothing written to disk.
  bool Build(std::string& out, std::string* error) const;
  size_t size() const { return assets_.size(); }

 private:
  std::map<std::string, std::string> assets_;
};

}  // namespace platform
