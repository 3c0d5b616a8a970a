#pragma once
// An interface text: its string, colour and shadow colour, drawn in the object's UiRect.

#include <string>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

enum class TextAlign { Left, Center, Right };

class Text final : public Component {
 public:
  std::string text;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  Color shadowColor{0.0f, 0.0f, 0.0f, 0.0f};  // alpha 0: no shadow
  float fontSize = 64.0f;                      // design pixels
  TextAlign align = TextAlign::Center;

  Text() = default;
  explicit Text(std::string t, float size = 64.0f, Color c = {1, 1, 1, 1}) : text(std::move(t)), color(c), fontSize(size) {}
};

}  // namespace engine
