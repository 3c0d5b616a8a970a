/*
 * Keeps a lazily made shared instance with its loaded packages, and turns package and component
 * names into element trees. Two maps work together: packages_ holds each package under its own
 * name, and paths_ leads from a resource path to that name. CreateObject looks only in packages_,
 * so a package must be added first. Failed adds and lookups of components are logged and return
 * null.
 */
#include "platform/uikit/ui_system.h"

#include "engine/assets/builtin_assets.h"
#include "engine/core/console.h"
#include "engine/core/process_state.h"
#include "platform/uikit/bounded_text_file.h"

namespace platform::uikit {

namespace {
[[maybe_unused]] const bool kResetRegistered =
    engine::ProcessState::Register("UiSystem", 1, [] { UiSystem::ResetForTests(); });
}  // namespace

namespace {
std::unique_ptr<UiSystem>& MainSlot() {
  static std::unique_ptr<UiSystem> main;
  return main;
}
}  // namespace

UiSystem::UiSystem(std::filesystem::path contentRoot)
    : contentRoot_(contentRoot.empty() ? engine::BuiltinAssets::DefaultRoot() : std::move(contentRoot)) {}

UiSystem& UiSystem::Instance() {
  auto& slot = MainSlot();
  if (!slot) slot = std::make_unique<UiSystem>();
  return *slot;
}

// Destroys the shared instance, so references taken from Instance() dangle; the next Instance()
// call builds a fresh one.
void UiSystem::ResetForTests() { MainSlot().reset(); }

std::shared_ptr<Package> UiSystem::AddPackage(std::string_view resourcePath) {
  // A path added before returns the package now held under its name without reading the file, even
  // if AddPackageFromBytes has since replaced it.
  if (auto known = paths_.find(resourcePath); known != paths_.end())
    if (auto pkg = GetPackage(known->second)) return pkg;
  std::string error;
  const auto text = BoundedTextFile::ReadBuiltin(contentRoot_, resourcePath, {".json", ""}, Package::kMaxFileBytes, &error);
  // After a failed read Parse is skipped, so the message logged below carries the reader's reason
  // rather than the parser's.
  std::shared_ptr<Package> pkg = text ? Package::Parse(*text, &error) : nullptr;
  if (!pkg) {
    engine::Console::Error("uikit: cannot add package " + std::string(resourcePath) + ": " + error);
    return nullptr;
  }
  packages_[pkg->name()] = pkg;
  paths_[std::string(resourcePath)] = pkg->name();
  return pkg;
}

std::shared_ptr<Package> UiSystem::AddPackageFromBytes(std::string_view bytes, std::string* error) {
  std::string why;
  auto pkg = Package::Parse(bytes, &why);
  if (!pkg) {
    engine::Console::Error("uikit: cannot add package from bytes: " + why);
    if (error) *error = why;
    return nullptr;
  }
  packages_[pkg->name()] = pkg;
  return pkg;
}

bool UiSystem::RemovePackage(std::string_view pathOrName) {
  std::string name(pathOrName);
  if (auto p = paths_.find(pathOrName); p != paths_.end()) {
    name = p->second;
    paths_.erase(p);
  }
  // Several paths can lead to one package name; all are dropped, so a later AddPackage by any of
  // them reads the file again.
  for (auto it = paths_.begin(); it != paths_.end();) it = it->second == name ? paths_.erase(it) : std::next(it);
  return packages_.erase(name) != 0;
}

std::shared_ptr<Package> UiSystem::GetPackage(std::string_view name) const {
  auto it = packages_.find(name);
  return it == packages_.end() ? nullptr : it->second;
}

std::shared_ptr<Component> UiSystem::CreateObject(std::string_view packageName, std::string_view componentName) {
  auto pkg = GetPackage(packageName);
  auto made = pkg ? pkg->CreateObject(componentName, &strings_) : nullptr;
  if (!made)
    engine::Console::Error("uikit: no component " + std::string(componentName) + " in package " + std::string(packageName));
  return made;
}

std::optional<std::filesystem::path> UiSystem::ResolveFont(std::string_view name) const {
  if (!name.empty())
    if (auto f = fonts_.Resolve(name)) return f;
  return fonts_.Resolve(config_.defaultFont);
}

void UiSystem::SetScreenSize(int width, int height) {
  const glm::vec2 size = config_.RootSize(width, height);
  root_.SetSize(size.x, size.y);
}

void UiSystem::PlayClickSound(const std::string& buttonSound) const {
  // The button's own sound wins over the configured default; with both empty, or no player set,
  // nothing plays.
  const std::string& sound = buttonSound.empty() ? config_.buttonClickSound : buttonSound;
  if (!sound.empty() && soundPlayer_) soundPlayer_(sound);
}

}  // namespace platform::uikit
