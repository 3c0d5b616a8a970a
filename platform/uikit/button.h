#pragma once
// A button with a title. Click handlers are added and stay, and run in the order they were added;
// Click() is what a press and release on the button does (front ends, tests and headless answers
// call it). A disabled button ignores clicks.

#include <functional>
#include <string>
#include <vector>

#include "platform/uikit/element.h"

namespace platform::uikit {

class Button : public Element {
 public:
  using ClickHandler = std::function<void(Button&)>;

  explicit Button(std::string name) : Element(ElementKind::Button, std::move(name)) {}
  std::shared_ptr<Element> Clone() const override;

  void AddClickHandler(ClickHandler handler);
  void ClearClickHandlers() { handlers_.clear(); }
  size_t clickHandlerCount() const { return handlers_.size(); }
  // Runs the handlers that were added before the click; a handler may add others (they run from
  // the next click) or dispose the button's page.
  void Click();
  int clickCount() const { return clicks_; }

  std::string title;
  glm::vec4 titleColor{1.0f};
  glm::vec4 colorBottom{0.0f};  // alpha 0: the face is one colour
  float fontSize = 40.0f;
  std::string sound;  // empty: the toolkit's default click sound
  bool enabled = true;

 private:
  Button(const Button&) = default;

  std::vector<ClickHandler> handlers_;
  int clicks_ = 0;
};

}  // namespace platform::uikit
