#include "platform/settings_file.h"

#include <algorithm>

#include <fstream>
#include <sstream>
#include <system_error>

namespace platform {

bool SettingsFile::Load(const std::filesystem::path& file, std::string& error) {
  file_ = file;
  root_ = nlohmann::json::object();
  exists_ = false;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return true;
  exists_ = true;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be read";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    error = file.string() + ": not valid JSON";
    return false;
  }
  if (!parsed.is_object()) {
    error = file.string() + ": the settings must be a JSON object of sections";
    return false;
  }
  for (const auto& [name, section] : parsed.items()) {
    if (!section.is_object()) {
      error = file.string() + ": section \"" + name + "\" must be a JSON object";
      return false;
    }
  }
  root_ = std::move(parsed);
  return true;
}

const nlohmann::json* SettingsFile::Section(std::string_view name) const {
  auto it = root_.find(name);
  return it != root_.end() && it->is_object() ? &*it : nullptr;
}

bool SettingsFile::OnlyKnownKeys(const nlohmann::json& section, std::string_view sectionName,
                                 std::initializer_list<const char*> known, std::string& error) {
  for (const auto& item : section.items()) {
    const std::string& key = item.key();
    if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; })) {
      error = "unknown setting " + std::string(sectionName) + "." + key;
      return false;
    }
  }
  return true;
}

}  // namespace platform
