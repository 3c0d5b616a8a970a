#include "framework/boot/game_main_settings.h"

#include <fstream>
#include <sstream>

#include "engine/assets/builtin_assets.h"
#include "platform/settings_file.h"
#include "platform/settings_sections.h"

namespace framework {

namespace {

// The sections this file reads.
[[maybe_unused]] const bool kSectionsDeclared = platform::SettingsSections::Declare({"boot", "update"});

bool ReadText(const nlohmann::json& section, const char* key, std::string& into, std::string& error, bool allowEmpty) {
  auto it = section.find(key);
  if (it == section.end()) return true;
  if (!it->is_string() || (!allowEmpty && it->get<std::string>().empty())) {
    error = std::string("boot.") + key + " must be a" + (allowEmpty ? "" : " non-empty") + " text";
    return false;
  }
  into = it->get<std::string>();
  return true;
}

template <class E>
bool ReadWord(const nlohmann::json& section, const char* key, std::initializer_list<std::pair<const char*, E>> words,
              E& into, std::string& error) {
  auto it = section.find(key);
  if (it == section.end()) return true;
  std::string allowed;
  if (it->is_string()) {
    for (const auto& [word, value] : words) {
      if (it->get<std::string>() == word) {
        into = value;
        return true;
      }
    }
  }
  for (const auto& [word, value] : words) allowed += (allowed.empty() ? "\"" : " or \"") + std::string(word) + "\"";
  error = std::string("boot.") + key + " must be " + allowed;
  return false;
}

}  // namespace

bool GameMainSettings::Read(const platform::SettingsFile& file, GameMainSettings& out, std::string& error) {
  GameMainSettings read = out;
  if (const nlohmann::json* boot = file.Section("boot")) {
    if (!platform::SettingsFile::OnlyKnownKeys(*boot, "boot",
                                               {"environment", "dllType", "resLoadType", "gameName", "internalBase",
                                                "overseaBase", "internalMarker", "targetFrameRate"},
                                               error))
      return false;
    if (!ReadWord<GameMakeEnv>(*boot, "environment", {{"Dev", GameMakeEnv::Dev}, {"Make", GameMakeEnv::Make}},
                               read.environment, error) ||
        !ReadWord<DllType>(*boot, "dllType", {{"Interpreted", DllType::Interpreted}, {"Native", DllType::Native}},
                           read.dllType, error) ||
        !ReadWord<AssetLoadType>(*boot, "resLoadType",
                                 {{"Assetbundle", AssetLoadType::Assetbundle}, {"Editor", AssetLoadType::Editor}},
                                 read.resLoadType, error) ||
        !ReadText(*boot, "gameName", read.gameName, error, false) ||
        !ReadText(*boot, "internalBase", read.internalBase, error, false) ||
        !ReadText(*boot, "overseaBase", read.overseaBase, error, false) ||
        !ReadText(*boot, "internalMarker", read.internalMarker, error, false))
      return false;
    if (auto it = boot->find("targetFrameRate"); it != boot->end()) {
      if (!it->is_number_integer() || it->get<int64_t>() < 1 || it->get<int64_t>() > 1000) {
        error = "boot.targetFrameRate must be an integer from 1 to 1000";
        return false;
      }
      read.targetFrameRate = it->get<int>();
    }
  }
  if (const nlohmann::json* update = file.Section("update")) {
    if (auto it = update->find("trustedPublicKey"); it != update->end()) {
      if (!it->is_string() || it->get<std::string>().empty()) {
        error = "update.trustedPublicKey must be the base64 text of an Ed25519 public key";
        return false;
      }
      read.trustedPublicKey = it->get<std::string>();
    }
  }
  out = std::move(read);
  return true;
}

std::string GameMainSettings::DevelopmentPublicKey(const std::filesystem::path& contentRoot) {
  const std::filesystem::path root = contentRoot.empty() ? engine::BuiltinAssets::DefaultRoot() : contentRoot;
  std::ifstream in(root / "keys" / "dev_publisher_ed25519.pub");
  std::string key;
  if (in) std::getline(in, key);
  while (!key.empty() && (key.back() == '\r' || key.back() == ' ')) key.pop_back();
  return key;
}

}  // namespace framework
