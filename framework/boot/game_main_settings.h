#pragma once
// The boot object's deployment settings: the settings file's section "boot", the trusted
// publisher keys "update.trustedPublicKey" and the road's store cap "update.maxStoreBytes", over
// the defaults below.
//
// "boot": "environment" ("Dev" | "Make"), "dllType" ("Interpreted" | "Native"), "resLoadType"
// ("Assetbundle" | "Editor"), "gameName", "internalBase", "overseaBase" (host base addresses),
// "internalMarker" (a word that only the internal root contains), "targetFrameRate".

#include <filesystem>
#include <string>
#include <vector>

#include "framework/boot/hotfix/dll_type.h"
#include "framework/boot/trust_root.h"
#include "framework/core/game_env.h"
#include "framework/core/update/asset_load_type.h"
#include "framework/core/update/res_update_settings.h"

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
  // The publisher keys named in the settings ("update.trustedPublicKey": the base64 text of a raw
  // Ed25519 public key, or a list of them); empty: the keys built in (ZEPH_TRUSTED_PUBLIC_KEYS).
  std::vector<std::string> trustedPublicKeys;
  // The cap of what the update road keeps in the data folder ("update.maxStoreBytes").
  uint64_t maxStoreBytes = ResUpdateSettings{}.maxStoreBytes;
  // Where the development key's public half is read (content/keys/); empty: the built-in default.
  std::filesystem::path contentRoot;

  // False, with `error` naming the setting, for an unknown key or a bad value; `out` then keeps
  // what it held.
  static bool Read(const platform::SettingsFile& file, GameMainSettings& out, std::string& error);

  // The keys the device starts from (root 0, threshold 1): those named, else those built in, else
  // (in the development environment of a development build only) the development key. The
  // development key is never trusted in the release environment ("Make") or a release build
  // (ZEPH_RELEASE_BUILD), even when named; a key that is not the base64 text of an Ed25519 public
  // key is not trusted. Each such case, and trusting no key at all, adds a line to `notices`.
  TrustRoot TrustAnchor(std::vector<std::string>& notices) const;
  // True in a release build (ZEPH_RELEASE_BUILD).
  static bool ReleaseBuild();

  // The development key's public half, content/keys/dev_publisher_ed25519.pub (empty when the
  // file is missing: then no record verifies).
  static std::string DevelopmentPublicKey(const std::filesystem::path& contentRoot = {});
};

}  // namespace framework
