#pragma once
// An immediate-mode text button. The window draws it in its UiRect and calls Click() when it is
// pressed; headless drivers call Click() directly.

#include <functional>
#include <string>

#include "engine/core/math.h"
#include "engine/ui/button_icon.h"
#include "engine/scene/component.h"

namespace engine {

class Button final : public Component {
 public:
  std::string label;
  Color color{1.0f, 1.0f, 1.0f, 0.9f};
  Color labelColor{0.1f, 0.1f, 0.15f, 1.0f};
  bool interactable = true;
  // Label height in screen pixels; 0: sized to fit the face.
  float labelPixels = 0.0f;
  // False: the label alone, without a face (a plain text style).
  bool face = true;
  ButtonIcon icon = ButtonIcon::None;
  std::function<void()> onClick;

  Button() = default;
  Button(std::string l, std::function<void()> f) : label(std::move(l)), onClick(std::move(f)) {}

  // Runs the handler when the button can be pressed (active, enabled, interactable).
  bool Click();
  int clickCount() const { return clicks_; }

 private:
  int clicks_ = 0;
};

}  // namespace engine
