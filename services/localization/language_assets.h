#pragma once
// Where the language texts come from: the application's built-in resources (by path, the
// extension implied) or the resource manager (by asset name). Both refuse files over kMaxBytes;
// the built-in side reads regular files only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace services {

class LanguageAssets {
 public:
  static constexpr uint64_t kMaxBytes = 4u << 20;

  // Built-in resources under contentRoot/builtin; empty: the application's content folder.
  explicit LanguageAssets(std::filesystem::path contentRoot = {});

  // The text of a built-in resource ("Localization/Text/zh_cn"), or the empty text (reason logged
  // when the file is there but refused).
  std::string BuiltinText(std::string_view path) const;
  // The text of the resource manager's asset of that name; none when it has no such asset.
  // An asset that is not a text, or too large, reads as the empty text (logged).
  std::optional<std::string> ManagedText(std::string_view name) const;

  const std::filesystem::path& contentRoot() const { return contentRoot_; }

 private:
  std::filesystem::path contentRoot_;
};

}  // namespace services
