#pragma once
// The settings file of the data folder: one JSON object whose top-level members are sections
// ("ads", "analytics", …). An absent file is empty settings: every reader falls back to its
// built-in defaults. The file is read only if it is a regular file of at most kMaxBytes, nested
// at most kMaxDepth levels, with no section that no reader declared (SettingsSections).

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

class SettingsFile {
 public:
  static constexpr const char* kFileName = "settings.json";
  static constexpr size_t kMaxBytes = 256 * 1024;
  static constexpr int kMaxDepth = 16;

  // Reads `file`. False, with `error` naming the file and the fault, when it exists but cannot be
  // read or is not a JSON object; the settings are then empty.
  bool Load(const std::filesystem::path& file, std::string& error);

  // The named section, or null when absent. A section that is not an object is absent too, and
  // Load reports it.
  const nlohmann::json* Section(std::string_view name) const;

  // False, with `error` naming the first unknown member as "section.key", when `section` holds a
  // member that is not in `known`: a misspelt setting must not fall back to its default unseen.
  static bool OnlyKnownKeys(const nlohmann::json& section, std::string_view sectionName,
                            std::initializer_list<const char*> known, std::string& error);

  // A short, one-line form of a (bad) value for an error message.
  static std::string Excerpt(const nlohmann::json& value);

  const std::filesystem::path& file() const { return file_; }
  bool exists() const { return exists_; }

 private:
  std::filesystem::path file_;
  nlohmann::json root_ = nlohmann::json::object();
  bool exists_ = false;
};

}  // namespace platform
