#pragma once
// The toolkit's settings: the design resolution the UI is laid out for (the content scale), the
// default font name and the default button click sound.

#include <string>

#include <glm/glm.hpp>

namespace platform::uikit {

class UiConfig {
 public:
  // Sizes ≤ 0 are refused (logged); the previous resolution stays.
  bool SetContentScaleFactor(int designWidth, int designHeight);
  glm::ivec2 designResolution() const { return design_; }
  // Screen pixels per design pixel for a screen: the design fits the screen whole, so a screen of
  // another shape gets a root longer (or wider) than the design.
  float ContentScaleFactor(int screenWidth, int screenHeight) const;
  // The UI root's size in design pixels for a screen.
  glm::vec2 RootSize(int screenWidth, int screenHeight) const;

  std::string defaultFont = "debussy";
  std::string buttonClickSound;

 private:
  glm::ivec2 design_{1080, 1920};
};

}  // namespace platform::uikit
