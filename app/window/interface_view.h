#pragma once
// Draws the frame's interface elements with Dear ImGui: images in their shapes and fill amounts,
// button faces with their labels, and texts with their colour, shadow and alignment, wrapped to
// their rectangle's width and centred in its height. A portrait image that a bracket picture
// (game::PortraitImage) refers to is painted in the colours of the character it shows. Elements
// that look the same as in the frame before are drawn from the element cache.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/window/element_cache.h"
#include "app/window/glyph_atlas.h"
#include "app/window/interface_layout.h"

namespace engine {
class Button;
class Engine;
class Image;
}  // namespace engine

namespace game {
class PortraitImage;
}

namespace app::window {

class InterfaceView {
 public:
  explicit InterfaceView(std::string fontPath) : atlas_(std::move(fontPath)) {}

  // Outside an ImGui frame: makes every text and label of the scene drawable at the current scale,
  // and finds the bracket pictures' colours.
  void Prepare(engine::Engine& engine, float uiScale);
  // Inside an ImGui frame: draws the layout; `pressed` is drawn pushed in.
  void Draw(const InterfaceLayout& layout, const engine::Button* pressed);

  const GlyphAtlas& atlas() const { return atlas_; }
  const ElementCache& cache() const { return cache_; }
  ElementCache& cache() { return cache_; }
  // The lines a text breaks into at `pixelSize` within `width` (breaking at spaces where it can).
  std::vector<std::string_view> WrapLines(std::string_view text, float pixelSize, float width) const;

 private:
  void DrawText(ImDrawList* dl, std::string_view text, const glm::vec4& colour, const glm::vec4& shadow, float pixelSize,
                int align, ImVec2 min, ImVec2 size, float alpha, float tint, bool wrap);

  GlyphAtlas atlas_;
  ElementCache cache_;
  std::unordered_map<const engine::Image*, const game::PortraitImage*> portraits_;  // this frame's
};

}  // namespace app::window
