#pragma once
// Read-only access to the files packaged with the application (content/packaged). Index() lists
// the folder once; Exists() answers from that index and never touches the disk again. Paths are
// relative with '/' separators; an absolute path or a ".." segment is never found.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace platform {

class PackagedFiles {
 public:
  explicit PackagedFiles(std::filesystem::path root);

  // $ZEPH_CONTENT_DIR/packaged when that variable is set, else the source tree's content/packaged.
  static std::filesystem::path DefaultRoot();

  // Lists every regular file under the root; later calls do nothing. A missing root is empty.
  void Index();
  bool indexed() const { return indexed_; }
  // Before Index() nothing exists.
  bool Exists(std::string_view relPath) const;
  // The whole file, or nothing when it is not in the index or cannot be read.
  std::optional<std::string> Read(std::string_view relPath) const;
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::unordered_set<std::string> files_;
  bool indexed_ = false;
};

}  // namespace platform
