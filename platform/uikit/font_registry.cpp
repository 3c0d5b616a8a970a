/*
 * Maps font names to files, with three names set up at construction that share one file. Register
 * replaces an earlier entry; Resolve looks at the disk on each call, so a known name can still
 * give none.
 */
#include "platform/uikit/font_registry.h"

#include <system_error>

namespace platform::uikit {

FontRegistry::FontRegistry() {
  const std::filesystem::path cjk(kCjkFontPath);
  Register("迷你简铁筋隶书", cjk);
  Register("debussy", cjk);
  Register("wqy-microhei", cjk);
}

void FontRegistry::Register(std::string name, std::filesystem::path file) { fonts_[std::move(name)] = std::move(file); }

std::optional<std::filesystem::path> FontRegistry::Resolve(std::string_view name) const {
  auto it = fonts_.find(name);
  if (it == fonts_.end()) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(it->second, ec)) return std::nullopt;
  return it->second;
}

}  // namespace platform::uikit
