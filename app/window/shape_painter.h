#pragma once
// Draws the interface's image shapes and button bodies on an ImGui draw list. Rectangles are in
// screen pixels from the top-left; `scale` is screen pixels per design pixel (for line widths and
// corner radii).

#include <imgui.h>

#include <glm/glm.hpp>

#include "engine/ui/button_icon.h"
#include "engine/ui/image.h"

namespace app::window {

class ShapePainter {
 public:
  // The colours a portrait is drawn with.
  struct Figure {
    glm::vec4 skin{0.96f, 0.78f, 0.62f, 1.0f};
    glm::vec4 hair{0.25f, 0.16f, 0.1f, 1.0f};
    glm::vec4 shirt{0.9f, 0.3f, 0.3f, 1.0f};
    glm::vec4 background{0.2f, 0.25f, 0.4f, 1.0f};
    bool player = false;  // framed in gold, with a "YOU" tag
  };

  // A colour with the element's alpha and tint (0 … 1 toward white) applied.
  static ImU32 Colour(const glm::vec4& c, float alpha = 1.0f, float tint = 0.0f);

  // An image of the given shape, filled from the left up to `fill` (0 … 1). A portrait is drawn
  // with `figure` when given, else as a figure wearing `colour`.
  static void Image(ImDrawList* dl, engine::ImageShape shape, const glm::vec4& colour, ImVec2 min, ImVec2 size,
                    float fill, float alpha, float tint, float scale, const Figure* figure = nullptr);
  static void Diamond(ImDrawList* dl, ImVec2 min, ImVec2 size, const glm::vec4& colour, float alpha, float tint);
  static void Cup(ImDrawList* dl, ImVec2 min, ImVec2 size, const glm::vec4& colour, float alpha, float tint);
  static void Portrait(ImDrawList* dl, ImVec2 min, ImVec2 size, const Figure& figure, float alpha, float tint,
                       float scale);
  // A raised, rounded button face; `pressed` sinks it.
  static void ButtonFace(ImDrawList* dl, ImVec2 min, ImVec2 size, const glm::vec4& colour, float alpha, float tint,
                         bool pressed, float scale);
  // A button's picture, centred on its face.
  static void Icon(ImDrawList* dl, engine::ButtonIcon icon, ImVec2 min, ImVec2 size, const glm::vec4& colour, float alpha);
  // The dark rounded plate under a plain text button.
  static void Plate(ImDrawList* dl, ImVec2 min, ImVec2 size, float alpha, bool pressed);
};

}  // namespace app::window
