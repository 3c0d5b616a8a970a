#pragma once
// GlyphSet: the characters a baked font atlas holds: ImGui's default Latin range, the fallback
// glyph and every character of the texts it was asked for, so that an atlas of a font with tens of
// thousands of Chinese characters stays small. Shared by the interface's and the loading page's
// atlases, which bake it at their own sizes.

#include <set>
#include <string_view>

#include <imgui.h>

namespace app::window {

class GlyphSet {
 public:
  // Notes the characters of a text (UTF-8); characters beyond 16 bits are drawn as the fallback.
  void Require(std::string_view utf8);
  // Characters were added since the last Ranges().
  bool changed() const { return changed_; }
  size_t size() const { return codepoints_.size(); }
  // The glyph ranges for ImFontAtlas::AddFont…, valid until the next call; clears changed().
  const ImWchar* Ranges();

  // Builds the current ImGui context's atlas and uploads it as the OpenGL backend's font texture.
  static void UploadAtlas();

 private:
  std::set<ImWchar> codepoints_;
  ImVector<ImWchar> ranges_;
  bool changed_ = true;
};

}  // namespace app::window
