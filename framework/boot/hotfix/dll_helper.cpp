#include "framework/boot/hotfix/dll_helper.h"

#include "framework/boot/hotfix/faker_tools.h"
#include "framework/boot/hotfix/native_module.h"
#include "framework/core/log/log.h"
#include "platform/io/hashes.h"
#include "platform/io/writable_store.h"
#include "platform/script/lua_domain.h"

namespace framework {

namespace {
constexpr const char* kNotLoaded = "dll文件加载失败，无法进入游戏";

// Logs before the move, since the message is spent afterwards. The constant false lets a bool
// caller return the call directly; the others ignore it and return their own empty value.
bool Refuse(std::string message, std::string* reason) {
  Log::Error(message);
  if (reason) *reason = std::move(message);
  return false;
}
}  // namespace

const char* DllHelper::ResLoadTypeName(AssetLoadType type) {
  return type == AssetLoadType::Editor ? "Editor" : "Assetbundle";
}

std::optional<std::string> DllHelper::ReadStoredImage(const platform::WritableStore& store, std::string_view name,
                                                      const std::optional<std::string>& expectedSha256,
                                                      std::string* reason) {
  auto image = FakerTools::Instance().UnFaker(store.ReadAll(name));
  if (!image) {
    Refuse(kNotLoaded, reason);
    return std::nullopt;
  }
  // The digest covers the bytes UnFaker returned, not the file as stored. Without an expected
  // value the image passes unchecked. The comparison is exact text, so the expected digest must
  // use the same letter case as Sha256Hex.
  if (expectedSha256) {
    const std::string actual = platform::Sha256Hex(*image);
    if (actual != *expectedSha256) {
      Refuse(std::string(kNotLoaded) + ": " + std::string(name) + " does not match its version record (SHA-256 " +
                 actual + ", expected " + *expectedSha256 + ")",
             reason);
      return std::nullopt;
    }
  }
  return image;
}

bool DllHelper::LoadHotfixDllInterpreted(platform::LuaDomain& domain, const platform::WritableStore& store,
                                         std::string_view name, const std::optional<std::string>& expectedSha256,
                                         AssetLoadType resLoadType, std::string* reason, std::string* imageOut) {
  auto image = ReadStoredImage(store, name, expectedSha256, reason);
  if (!image) return false;
  std::string error;
  if (!domain.LoadImage(*image, "hotfix", &error)) return Refuse(std::string(kNotLoaded) + ": " + error, reason);
  Log::Info(std::string("解释器模式, Release, 无调试符号, 资源模式 = ") + ResLoadTypeName(resLoadType));
  // Moved out only after the domain has loaded it; on failure `imageOut` stays untouched.
  if (imageOut) *imageOut = std::move(*image);
  return true;
}

std::shared_ptr<NativeModule> DllHelper::LoadHotfixDllNative(const HotfixBytes& hotfixBytes, AssetLoadType resLoadType,
                                                             std::string* reason) {
  // An empty function counts as a missing image, so the call for the symbols below can rely on
  // `hotfixBytes` being set.
  const auto image = hotfixBytes ? hotfixBytes(kImageAsset) : std::nullopt;
  if (!image || image->empty()) {
    Refuse(kNotLoaded, reason);
    return nullptr;
  }
  const auto symbols = hotfixBytes(kSymbolsAsset);
  if (!symbols || symbols->empty()) {
    Refuse("调试符号文件为空，无法进入调试模式", reason);
    return nullptr;
  }
  std::string error;
  std::shared_ptr<NativeModule> module = NativeModule::Load(*image, &error);
  if (!module) {
    Refuse(std::string(kNotLoaded) + ": " + error, reason);
    return nullptr;
  }
  Log::Info(std::string("原生调试模式, 资源模式 = ") + ResLoadTypeName(resLoadType));
  return module;
}

// The domain wins when both are given; with neither, the list is empty.
std::vector<std::string> DllHelper::GetHotfixTypes(const platform::LuaDomain* domain, const NativeModule* module) {
  if (domain) return domain->TypeNames();
  if (module) return module->TypeNames();
  return {};
}

}  // namespace framework
