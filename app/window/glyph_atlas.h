#pragma once
// The interface font: one TrueType font (Chinese and Latin glyphs), baked into Dear ImGui's atlas
// with only the characters the scenes use, so that the atlas stays small however many Chinese
// characters the font holds. New characters or a new pixel size rebuild the atlas between frames.
// Without the font file it falls back to ImGui's built-in font (Latin only).

#include <cstdint>
#include <string>
#include <string_view>

#include <imgui.h>

#include "app/window/glyph_set.h"

namespace app::window {

class GlyphAtlas {
 public:
  explicit GlyphAtlas(std::string fontPath) : path_(std::move(fontPath)) {}

  // The font file of the system's font package, or the one named by ZEPH_FONT.
  static std::string DefaultFontPath();

  // Notes the characters of a text (UTF-8).
  void Require(std::string_view utf8);
  // Rebuilds the atlas and its texture if characters were added or the size changed; call
  // outside an ImGui frame, with the OpenGL backend initialised.
  void Refresh(float pixelSize);

  ImFont* font() const { return font_; }
  float bakedSize() const { return baked_; }
  bool hasFontFile() const { return fileOk_; }
  size_t glyphCount() const { return glyphs_.size(); }
  // Changes whenever the atlas and its texture are rebuilt.
  uint64_t generation() const { return generation_; }

  // Decodes one UTF-8 character at `i` and moves past it; malformed bytes read as U+FFFD.
  static uint32_t NextCodepoint(std::string_view s, size_t& i);

 private:
  std::string path_;
  GlyphSet glyphs_;
  ImFont* font_ = nullptr;
  float baked_ = 0.0f;
  uint64_t generation_ = 0;
  bool fileOk_ = false;
};

}  // namespace app::window
