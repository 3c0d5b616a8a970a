/*
 * Resolves a resource name to text, trying the live overrides first, then a cache filled on first
 * request from the root's builtin folder. Overrides sit in a map of their own, so removing one
 * uncovers the built-in text again.
 */
#include "engine/assets/builtin_assets.h"

#include <cstdlib>

#include "engine/core/console.h"
#include "engine/core/regular_file.h"

namespace engine {

std::filesystem::path BuiltinAssets::DefaultRoot() {
  // A variable set to the empty string counts as unset.
  if (const char* env = std::getenv("ZEPH_CONTENT_DIR"); env && *env) return env;
#ifdef ZEPH_CONTENT_DIR
  return ZEPH_CONTENT_DIR;
#else
  return "content";
#endif
}

BuiltinAssets::BuiltinAssets(std::filesystem::path contentRoot) : root_(std::move(contentRoot)) {}

namespace {
bool SafeName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  // Compared part by part: "a/../b" is refused, while "a..b" passes.
  for (const auto& part : std::filesystem::path(name))
    if (part == ".." || part == ".") return false;
  return true;
}

// Built-in resources are small text files; anything else in their place is refused with an error.
constexpr size_t kMaxResourceBytes = 1 << 20;

std::optional<std::string> ReadFile(const std::filesystem::path& p) {
  std::string text, fault;
  switch (RegularFile::Read(p, kMaxResourceBytes, text, fault)) {
    case RegularFile::Result::Read: return text;
    case RegularFile::Result::Missing: return std::nullopt;
    case RegularFile::Result::Refused: break;
  }
  Console::Error("Built-in resource " + p.string() + " " + fault);
  return std::nullopt;
}
}  // namespace

void BuiltinAssets::SetLive(const std::string& name, std::optional<std::string> text) {
  if (text) live_[name] = std::move(*text);
  else live_.erase(name);
}

const std::string* BuiltinAssets::Text(std::string_view name) const {
  if (!live_.empty())
    if (auto live = live_.find(std::string(name)); live != live_.end()) return &live->second;
  auto it = cache_.find(std::string(name));
  if (it == cache_.end()) {
    std::optional<std::string> text;
    if (SafeName(name)) {
      const auto base = root_ / "builtin" / std::string(name);
      text = ReadFile(base);
      if (!text) {
        auto withExt = base;
        // Appended, not replaced: "v1.2" becomes "v1.2.json".
        withExt += ".json";
        text = ReadFile(withExt);
      }
    }
    // A miss is kept as nullopt, so a file added later under that name stays unseen by this
    // instance.
    it = cache_.emplace(std::string(name), std::move(text)).first;
  }
  // Entries of cache_ are never erased and rehashing does not move them, so this pointer lasts as
  // long as the object; one into live_ dies when SetLive erases its name.
  return it->second ? &*it->second : nullptr;
}

}  // namespace engine
