/*
 * Decodes UTF-8 and rebuilds ImGui's font atlas when its contents or size must change. Required
 * texts collect in the glyph set; Refresh then takes the set's ranges, adds a font and has the set
 * bake and upload the texture. Characters must be required before Refresh to be part of that bake.
 * A rebuild replaces the ImFont, so a pointer taken before it must not be kept.
 */
#include "app/window/glyph_atlas.h"

#include <cstdlib>
#include <filesystem>

#include <backends/imgui_impl_opengl3.h>

#include "engine/core/console.h"

namespace app::window {

std::string GlyphAtlas::DefaultFontPath() {
  if (const char* env = std::getenv("ZEPH_FONT"); env && *env) return env;
  return ZEPH_DEFAULT_FONT;
}

uint32_t GlyphAtlas::NextCodepoint(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int extra = 0;
  uint32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A sequence cut off by the end of the text consumes the rest as one U+FFFD, so the loop below
  // stays within the view.
  if (i + static_cast<size_t>(extra) >= s.size()) {
    i = s.size();
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      // The offending byte is not consumed but starts the next character: E4 41 42 reads as
      // U+FFFD, 'A', 'B'.
      i += static_cast<size_t>(k);
      return 0xFFFD;
    }
    // Each continuation byte adds six bits: C3 A9 starts with 0x03 and becomes 0xC0 | 0x29 =
    // U+00E9.
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return cp;
}

void GlyphAtlas::Require(std::string_view utf8) { glyphs_.Require(utf8); }

void GlyphAtlas::Refresh(float pixelSize) {
  if (!glyphs_.changed() && pixelSize == baked_ && font_) return;
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  // ImGui keeps this pointer until the atlas is built, so the list must stay untouched until
  // UploadAtlas returns.
  const ImWchar* ranges = glyphs_.Ranges();

  font_ = nullptr;
  std::error_code ec;
  if (!path_.empty() && std::filesystem::exists(path_, ec)) {
    ImFontConfig cfg;
    cfg.OversampleH = 1;
    cfg.OversampleV = 1;
    cfg.FontNo = 0;
    font_ = io.Fonts->AddFontFromFileTTF(path_.c_str(), pixelSize, &cfg, ranges);
  }
  fileOk_ = font_ != nullptr;
  if (!font_) {
    // baked_ is 0 only before the first rebuild, so a missing font is logged once and not at every
    // new size.
    if (!path_.empty() && baked_ == 0.0f)
      engine::Console::Error("window: font '" + path_ + "' not found; Chinese texts will not show");
    ImFontConfig cfg;
    cfg.SizePixels = pixelSize;
    font_ = io.Fonts->AddFontDefault(&cfg);
  }
  GlyphSet::UploadAtlas();
  baked_ = pixelSize;
  ++generation_;
}

}  // namespace app::window
