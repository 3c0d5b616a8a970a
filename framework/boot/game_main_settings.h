#pragma once
// The boot object's deployment settings: the settings file's section "boot" and the trusted
// publisher key "update.trustedPublicKey", over the defaults below.
//
// "boot": "environment" ("Dev" | "Make"), "dllType" ("Interpreted" | "Native"), "resLoadType"
// ("Assetbundle" | "Editor"), "gameName", "internalBase", "overseaBase" (host base addresses),
// "internalMarker" (a word that only the internal root contains), "targetFrameRate".

#include <filesystem>
#include <string>

#include "framework/boot/hotfix/dll_type.h"
#include "framework/core/game_env.h"
#include "framework/core/update/asset_load_type.h"

namespace platform {
class SettingsFile;
}

namespace framework {

struct GameMainSettings {
  GameMakeEnv environment = GameMakeEnv::Dev;
  DllType dllType = DllType::Interpreted;
  AssetLoadType resLoadType = AssetLoadType::Assetbundle;
  std::string gameName = "ZEPH";
  // Placeholders that nobody serves: a device is offline until a deployment names its hosts.
  std::string internalBase = "http://127.0.0.1:1/cdn";
  std::string overseaBase = "http://127.0.0.1:1/oversea/cdn";
  std::string internalMarker = "cdn";
  int targetFrameRate = 60;
  // Base64 of the raw Ed25519 public key whose signatures the version record must carry.
  std::string trustedPublicKey = DevelopmentPublicKey();

  // False, with `error` naming the setting, for an unknown key or a bad value; `out` then keeps
  // what it held.
  static bool Read(const platform::SettingsFile& file, GameMainSettings& out, std::string& error);

  // The development key's public half, content/keys/dev_publisher_ed25519.pub (empty when the
  // file is missing: then no record verifies).
  static std::string DevelopmentPublicKey(const std::filesystem::path& contentRoot = {});
};

}  // namespace framework
