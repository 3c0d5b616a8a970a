/*
 * Turns an element's anchor, pivot, offset and size into a screen rectangle, which the hit test
 * reuses.
 */
#include "engine/ui/ui_rect.h"

#include <algorithm>

#include "engine/ui/screen.h"

namespace engine {

void UiRect::ScreenRect(int w, int h, Vec2& min, Vec2& extent) const {
  // The smaller ratio keeps the design area on screen: at 540 × 1920 the scale is min(0.5, 1) =
  // 0.5, so a default rect becomes 50 × 50 with its corner at (245, 935).
  const float scale = screenPixels ? 1.0f
                                   : std::min(w / static_cast<float>(Screen::kDesignWidth),
                                              h / static_cast<float>(Screen::kDesignHeight));
  const Vec2 screen(static_cast<float>(w), static_cast<float>(h));
  const Vec2 anchorPx = anchor * screen;
  extent = size * scale;
  min = anchorPx + offset * scale - pivot * extent;
}

bool UiRect::Contains(Vec2 p, int w, int h) const {
  Vec2 min, extent;
  ScreenRect(w, h, min, extent);
  return p.x >= min.x && p.y >= min.y && p.x <= min.x + extent.x && p.y <= min.y + extent.y;
}

}  // namespace engine
