#pragma once
// The advert test panel: five text buttons at the left edge of the screen that reload each advert
// kind and show the rewarded video and the interstitial through AdsManager. Once started, its
// object survives every scene load. Buttons are pressed by the window, or by Click() in tests.

#include <string_view>

#include "engine/scene/component.h"
#include "engine/ui/button.h"

namespace engine {
class Scene;
}

namespace services {

class ButtonTest final : public engine::Component {
 public:
  // Screen pixels, origin at the top-left corner.
  static constexpr float kButtonWidth = 300.0f;
  static constexpr float kButtonHeight = 100.0f;
  static constexpr float kFirstTop = 300.0f;
  static constexpr float kSpacing = 100.0f;
  // A plain text style: the label alone, at this size.
  static constexpr float kFontSize = 30.0f;
  static constexpr int kLayer = 1000;

  // A panel object ("ButtonTest") in the scene, with its buttons.
  static ButtonTest* Create(engine::Scene& scene);

  void Awake() override;
  void Start() override;

  // The button with that label, or null.
  engine::Button* button(std::string_view label) const;
};

}  // namespace services
