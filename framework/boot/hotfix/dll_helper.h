#pragma once
// DllHelper: reads the module image. The stored module ("wenli_c.webp" in the writable store) is
// the prefix block followed by the image; it is checked again here, before it is loaded: with an
// expected SHA-256 (from the version record that named the download) an image whose hash differs
// is refused. Without one the copy is trusted as part of the installation (the packaged first-run
// copy, or the kept good copy).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/update/asset_load_type.h"

namespace platform {
class LuaDomain;
class WritableStore;
}  // namespace platform

namespace framework {

class NativeModule;

class DllHelper {
 public:
  using HotfixBytes = std::function<std::optional<std::string>(const std::string& assetName)>;

  static constexpr std::string_view kStoredName = "wenli_c.webp";
  static constexpr std::string_view kGoodName = "wenli_c.webp.good";
  static constexpr std::string_view kBadName = "wenli_c.webp.bad";
  static constexpr const char* kImageAsset = "Hotfix.dll";
  static constexpr const char* kSymbolsAsset = "Hotfix.pdb";

  DllHelper() = delete;

  // The image of the stored file `name` (prefix removed, hash checked). None, with the reason
  // logged and in *reason, when it is missing, too short or does not match.
  static std::optional<std::string> ReadStoredImage(const platform::WritableStore& store, std::string_view name,
                                                    const std::optional<std::string>& expectedSha256,
                                                    std::string* reason = nullptr);
  // Reads the stored file `name` and loads its image into the domain (a copy of the image in
  // *image when asked).
  static bool LoadHotfixDllInterpreted(platform::LuaDomain& domain, const platform::WritableStore& store,
                                       std::string_view name, const std::optional<std::string>& expectedSha256,
                                       AssetLoadType resLoadType, std::string* reason = nullptr,
                                       std::string* image = nullptr);
  // The native library from the resource assets "Hotfix.dll" and "Hotfix.pdb".
  static std::shared_ptr<NativeModule> LoadHotfixDllNative(const HotfixBytes& hotfixBytes, AssetLoadType resLoadType,
                                                           std::string* reason = nullptr);
  static std::vector<std::string> GetHotfixTypes(const platform::LuaDomain* domain, const NativeModule* module);

  static const char* ResLoadTypeName(AssetLoadType type);
};

}  // namespace framework
