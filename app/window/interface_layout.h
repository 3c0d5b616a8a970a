#pragma once
// Where every visible interface element of the frame sits on the screen, with the alpha, tint and
// scale that its groups and clips give it, in drawing order (by layer, then creation order).
// Drawing and pointer hit-tests both read it, so a press lands on what the player sees.
//
// An element is hidden when its object or an ancestor is inactive, or a clip hides it; its alpha
// is the product of every CanvasGroup and clip alpha on the way up; a clip's scale works about
// the centre of the object that carries it and applies to the whole subtree.

#include <cstddef>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/ref.h"
#include "engine/ui/button.h"

namespace engine {
class Engine;
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace app::window {

class ClipPlayer;

class InterfaceLayout {
 public:
  struct Element {
    engine::Text* text = nullptr;    // valid while the frame is drawn
    engine::Image* image = nullptr;  // valid while the frame is drawn
    engine::Ref<engine::Button> button;
    glm::vec2 min{0.0f};   // top-left corner, screen pixels from the top-left
    glm::vec2 size{0.0f};  // screen pixels
    float scale = 1.0f;    // clip scale (text sizes follow it)
    float alpha = 1.0f;
    float tint = 0.0f;
    int layer = 0;
  };

  void Build(engine::Engine& engine, const ClipPlayer& clips);
  const std::vector<Element>& elements() const { return elements_; }
  // Design pixels to screen pixels.
  float uiScale() const { return uiScale_; }
  glm::vec2 screenSize() const { return screen_; }

  // The topmost clickable button under a point given in engine pixels (origin bottom-left).
  engine::Button* ButtonAt(glm::vec2 enginePoint) const;

 private:
  struct Effect {
    bool hidden = false;
    float alpha = 1.0f;
    float tint = 0.0f;
    float scale = 1.0f;     // screen point p ↦ scale · p + offset
    glm::vec2 offset{0.0f};
  };
  const Effect& EffectOf(const engine::GameObject& object, const ClipPlayer& clips);

  std::vector<Element> elements_;
  std::unordered_map<const engine::GameObject*, Effect> effects_;
  glm::vec2 screen_{1.0f};
  float uiScale_ = 1.0f;
};

}  // namespace app::window
