#pragma once
// The application's built-in named resources: text files under content/builtin, looked up by
// name ("outfits/Player_0.json" or "outfits/Player_0"). A name that names no file gives none.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

class BuiltinAssets {
 public:
  // The content root holds builtin/ and packaged/; by default the ZEPH_CONTENT_DIR environment
  // variable, else the source tree's content folder.
  explicit BuiltinAssets(std::filesystem::path contentRoot = DefaultRoot());

  static std::filesystem::path DefaultRoot();

  // The text of a built-in resource, or none. Names may not leave the resource folder.
  const std::string* Text(std::string_view name) const;
  bool Exists(std::string_view name) const { return Text(name) != nullptr; }
  // A resource delivered with the live content, found under `name` over any built-in one; none
  // takes it away again.
  void SetLive(const std::string& name, std::optional<std::string> text);
  bool HasLive() const { return !live_.empty(); }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  mutable std::unordered_map<std::string, std::optional<std::string>> cache_;
  std::unordered_map<std::string, std::string> live_;
};

}  // namespace engine
