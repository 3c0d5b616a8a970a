#include "engine/assets/builtin_assets.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine {

std::filesystem::path BuiltinAssets::DefaultRoot() {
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
  for (const auto& part : std::filesystem::path(name))
    if (part == ".." || part == ".") return false;
  return true;
}

std::optional<std::string> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

const std::string* BuiltinAssets::Text(std::string_view name) const {
  auto it = cache_.find(std::string(name));
  if (it == cache_.end()) {
    std::optional<std::string> text;
    if (SafeName(name)) {
      const auto base = root_ / "builtin" / std::string(name);
      text = ReadFile(base);
      if (!text) {
        auto withExt = base;
        withExt += ".json";
        text = ReadFile(withExt);
      }
    }
    it = cache_.emplace(std::string(name), std::move(text)).first;
  }
  return it->second ? &*it->second : nullptr;
}

}  // namespace engine
