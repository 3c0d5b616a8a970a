/*
 * Collects the distinct 16-bit characters of UTF-8 texts, turns them into glyph ranges for adding
 * fonts, and bakes and uploads the atlas those fonts were added to.
 */
#include "app/window/glyph_set.h"

#include <backends/imgui_impl_opengl3.h>

#include "app/window/glyph_atlas.h"

namespace app::window {

void GlyphSet::Require(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t cp = GlyphAtlas::NextCodepoint(utf8, i);
    if (cp < 0x20 || cp > 0xFFFF) continue;
    // A character already held leaves changed_ alone, so repeating the same texts every frame
    // causes no rebuild.
    if (codepoints_.insert(static_cast<ImWchar>(cp)).second) changed_ = true;
  }
}

const ImWchar* GlyphSet::Ranges() {
  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(ImGui::GetIO().Fonts->GetGlyphRangesDefault());
  for (ImWchar c : codepoints_) builder.AddChar(c);
  builder.AddChar(0xFFFD);
  // BuildRanges appends to the vector, so the previous list has to go first.
  ranges_.clear();
  builder.BuildRanges(&ranges_);
  changed_ = false;
  return ranges_.Data;
}

void GlyphSet::UploadAtlas() {
  ImGui::GetIO().Fonts->Build();
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
}

}  // namespace app::window
