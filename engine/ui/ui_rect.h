#pragma once
// Placement of an interface element on the screen, in design pixels (1080 × 1920) or, when asked,
// in screen pixels: an anchor on the screen (0..1 from the bottom-left), a pivot on the element,
// an offset and a size.

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class UiRect final : public Component {
 public:
  Vec2 anchor{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 offset{0.0f};
  Vec2 size{100.0f, 100.0f};
  // Drawing order among interface elements (higher on top); ties keep creation order.
  int layer = 0;
  // Offset and size in screen pixels, not scaled from the design resolution (debug panels).
  bool screenPixels = false;

  UiRect() = default;
  UiRect(Vec2 anchor_, Vec2 offset_, Vec2 size_, Vec2 pivot_ = {0.5f, 0.5f})
      : anchor(anchor_), pivot(pivot_), offset(offset_), size(size_) {}

  // Bottom-left corner and size in screen pixels for a screen of the given size, scaled from the
  // design resolution to fit.
  void ScreenRect(int screenWidth, int screenHeight, Vec2& min, Vec2& extent) const;
  bool Contains(Vec2 screenPoint, int screenWidth, int screenHeight) const;
};

}  // namespace engine
