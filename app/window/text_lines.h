#pragma once
// WrapText: a text cut into the lines it is drawn in: at each newline, and where a line would pass
// `width` (at its last space for Latin text, before any character for Chinese, where no space is);
// a `width` of 0 cuts at newlines only. `advance(codepoint)` is a character's width in the units of
// `width`. The lines view the text.

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/window/glyph_atlas.h"

namespace app::window {

template <class Advance>
std::vector<std::string_view> WrapText(std::string_view text, float width, Advance&& advance) {
  std::vector<std::string_view> lines;
  size_t start = 0, lastBreak = std::string_view::npos, i = 0;
  float lineWidth = 0.0f, widthAtBreak = 0.0f;
  while (i < text.size()) {
    const size_t at = i;
    const uint32_t cp = GlyphAtlas::NextCodepoint(text, i);
    if (cp == '\n') {
      lines.push_back(text.substr(start, at - start));
      start = i;
      lineWidth = 0.0f;
      lastBreak = std::string_view::npos;
      continue;
    }
    const float step = advance(cp);
    if (cp == ' ') {
      lastBreak = at;
      widthAtBreak = lineWidth;
    }
    if (width > 0.0f && lineWidth + step > width && at > start) {
      if (lastBreak != std::string_view::npos && lastBreak > start) {
        lines.push_back(text.substr(start, lastBreak - start));
        start = lastBreak + 1;
        lineWidth -= widthAtBreak + advance(uint32_t{' '});
      } else {
        lines.push_back(text.substr(start, at - start));
        start = at;
        lineWidth = 0.0f;
      }
      lastBreak = std::string_view::npos;
    }
    lineWidth += step;
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace app::window
