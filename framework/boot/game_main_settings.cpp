/*
 * Turns the settings file into boot values and decides which publisher keys the device starts
 * from. Read checks each value on a working copy and hands it over only when all of them pass.
 * TrustAnchor later takes the named keys, the built-in keys or the development key, in that order,
 * and filters that list into the trust root, explaining each dropped key in a notice.
 */
#include "framework/boot/game_main_settings.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/assets/builtin_assets.h"
#include "platform/settings_file.h"
#include "platform/settings_sections.h"

namespace framework {

namespace {

// The sections this file reads.
[[maybe_unused]] const bool kSectionsDeclared = platform::SettingsSections::Declare({"boot", "update"});

// An absent key is a success that leaves `into` at its earlier value; only a present value of the
// wrong kind fails. The error names the setting, so callers can return it unchanged.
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

// Matches the exact, case-sensitive word. On a mismatch the message is built from the same table,
// for example: boot.environment must be "Dev" or "Make".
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
  // Starts from what the caller already holds, so settings missing from the file keep those
  // values, and an early return leaves `out` untouched.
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
      // An unsigned number too large for int64_t turns negative in the conversion and fails the
      // lower bound, so the later narrowing to int sees only 1 to 1000.
      if (!it->is_number_integer() || it->get<int64_t>() < 1 || it->get<int64_t>() > 1000) {
        error = "boot.targetFrameRate must be an integer from 1 to 1000";
        return false;
      }
      read.targetFrameRate = it->get<int>();
    }
  }
  if (const nlohmann::json* update = file.Section("update")) {
    if (auto it = update->find("trustedPublicKey"); it != update->end()) {
      std::vector<std::string> keys;
      auto take = [&](const nlohmann::json& key) {
        if (!key.is_string() || key.get<std::string>().empty()) return false;
        keys.push_back(key.get<std::string>());
        return true;
      };
      // A single text and a list are both accepted, but an empty list is refused instead of
      // silently falling back to the built-in keys. One bad entry rejects the whole list.
      bool ok = it->is_array() ? !it->empty() : take(*it);
      if (it->is_array())
        for (const auto& key : *it) ok = ok && take(key);
      if (!ok) {
        error = "update.trustedPublicKey must be the base64 text of an Ed25519 public key, or a list of them";
        return false;
      }
      read.trustedPublicKeys = std::move(keys);
    }
    if (auto it = update->find("maxStoreBytes"); it != update->end()) {
      // Negative and fractional numbers are not of the unsigned kind, so only zero needs its own
      // test.
      if (!it->is_number_unsigned() || it->get<uint64_t>() == 0) {
        error = "update.maxStoreBytes must be a whole number of bytes above 0";
        return false;
      }
      read.maxStoreBytes = it->get<uint64_t>();
    }
  }
  out = std::move(read);
  return true;
}

bool GameMainSettings::ReleaseBuild() {
#ifdef ZEPH_RELEASE_BUILD
  return true;
#else
  return false;
#endif
}

TrustRoot GameMainSettings::TrustAnchor(std::vector<std::string>& notices) const {
  const bool release = environment == GameMakeEnv::Make || ReleaseBuild();
  std::vector<std::string> keys = trustedPublicKeys;
  if (keys.empty()) {
#ifdef ZEPH_TRUSTED_PUBLIC_KEYS
    std::string_view built = ZEPH_TRUSTED_PUBLIC_KEYS;
    // Splits at commas and skips empty pieces: "A,,B" yields A, then nothing for the comma at
    // position 0, then B, where no comma is left and the loop ends.
    while (!built.empty()) {
      const size_t comma = built.find(',');
      if (comma != 0) keys.emplace_back(built.substr(0, comma));
      if (comma == std::string_view::npos) break;
      built.remove_prefix(comma + 1);
    }
#endif
  }
  const std::string development = DevelopmentPublicKey(contentRoot);
  // The last resort, reached only when neither the settings nor the build supplied a key.
  if (keys.empty() && !release && !development.empty()) keys.push_back(development);
  TrustRoot anchor;
  for (const std::string& key : keys) {
    if (!TrustRoot::IsPublicKey(key)) {
      // Cut to 60 characters so that a mangled setting cannot flood the notice.
      notices.push_back("update.trustedPublicKey \"" + key.substr(0, 60) +
                        "\" is not the base64 text of an Ed25519 public key: it is not trusted");
    } else if (release && key == development) {
      // A duplicate of a key already taken is dropped without a notice.
      notices.push_back("the development key is never trusted in a release (boot.environment \"Make\" or a release "
                        "build): name the studio's own key in update.trustedPublicKey");
    } else if (std::find(anchor.keys.begin(), anchor.keys.end(), key) == anchor.keys.end()) {
      anchor.keys.push_back(key);
    }
  }
  if (anchor.keys.empty())
    notices.push_back("no publisher key is trusted: the game plays offline on its stored and packaged content");
  return anchor;
}

// Reads only the first line and strips trailing carriage returns and spaces, because TrustAnchor
// compares the key as exact text. A missing file gives an empty string.
std::string GameMainSettings::DevelopmentPublicKey(const std::filesystem::path& contentRoot) {
  const std::filesystem::path root = contentRoot.empty() ? engine::BuiltinAssets::DefaultRoot() : contentRoot;
  std::ifstream in(root / "keys" / "dev_publisher_ed25519.pub");
  std::string key;
  if (in) std::getline(in, key);
  while (!key.empty() && (key.back() == '\r' || key.back() == ' ')) key.pop_back();
  return key;
}

}  // namespace framework
