#pragma once
// The UI toolkit: its packages, the UI root, settings, fonts and translated strings. Instance() is the
// process's toolkit; ResetForTests() gives tests a fresh one. Main thread only.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/uikit/component.h"
#include "platform/uikit/font_registry.h"
#include "platform/uikit/package.h"
#include "platform/uikit/translation_table.h"
#include "platform/uikit/ui_config.h"
#include "platform/uikit/ui_root.h"

namespace platform::uikit {

class UiSystem {
 public:
  // Built-in packages are read from contentRoot/builtin (engine::BuiltinAssets' root).
  explicit UiSystem(std::filesystem::path contentRoot = {});
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  static UiSystem& Instance();
  static void ResetForTests();

  // Adds the built-in package file at a resource path ("UI/启动页面/启动页面", extension
  // ".json" implied). The same path again answers the package already added. None (logged) when
  // the file is missing, too large or not a valid package.
  std::shared_ptr<Package> AddPackage(std::string_view resourcePath);
  // Adds a package from the bytes of its file (a bundled copy). A package of the same name is
  // replaced.
  std::shared_ptr<Package> AddPackageFromBytes(std::string_view bytes, std::string* error = nullptr);
  // By the path it was added with or by its name.
  bool RemovePackage(std::string_view pathOrName);
  std::shared_ptr<Package> GetPackage(std::string_view name) const;
  // A fresh component with the current translated strings applied; none (logged) for an unknown
  // package or component.
  std::shared_ptr<Component> CreateObject(std::string_view packageName, std::string_view componentName);

  UiRoot& root() { return root_; }
  UiConfig& config() { return config_; }
  const UiConfig& config() const { return config_; }
  FontRegistry& fonts() { return fonts_; }
  // The file of a font name, or of the default font when the name is empty or unknown.
  std::optional<std::filesystem::path> ResolveFont(std::string_view name) const;

  // Replaces the translated strings entirely; components made from now on take them.
  void SetStringSource(TranslationTable strings) { strings_ = std::move(strings); }
  const TranslationTable& strings() const { return strings_; }

  // Sizes the root for a screen of that many pixels (content scale).
  void SetScreenSize(int width, int height);

  // Who plays click sounds (a front end); a button's own sound, else the default one.
  void SetClickSoundPlayer(std::function<void(const std::string&)> player) { soundPlayer_ = std::move(player); }
  void PlayClickSound(const std::string& buttonSound) const;

  // Once a frame: tweens of the components on the root.
  void Tick(double deltaSeconds) { root_.Tick(deltaSeconds); }

 private:
  std::filesystem::path contentRoot_;
  std::map<std::string, std::shared_ptr<Package>, std::less<>> packages_;  // by name
  std::map<std::string, std::string, std::less<>> paths_;                   // resource path → name
  UiRoot root_;
  UiConfig config_;
  FontRegistry fonts_;
  TranslationTable strings_;
  std::function<void(const std::string&)> soundPlayer_;
};

}  // namespace platform::uikit
