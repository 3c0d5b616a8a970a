#pragma once
// An interface image: a coloured rectangle, filled from the left up to its fill amount.

#include <algorithm>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

enum class ImageShape { Rect, RoundedRect, Circle, Diamond, Cup, Portrait };

class Image final : public Component {
 public:
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  ImageShape imageShape = ImageShape::Rect;

  Image() = default;
  explicit Image(Color c, ImageShape s = ImageShape::Rect) : color(c), imageShape(s) {}

  float fillAmount() const { return fill_; }
  // Kept within [0, 1] on every write; NaN (a bar computed as 0 / 0) reads as empty.
  void SetFillAmount(float f) { fill_ = f > 0.0f ? std::min(f, 1.0f) : 0.0f; }

 private:
  float fill_ = 1.0f;
};

}  // namespace engine
