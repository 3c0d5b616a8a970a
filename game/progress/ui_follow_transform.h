#pragma once
// Keeps an interface element where its transform is: the transform's x and y are design pixels from
// the bottom-left of the screen. Lets scene code move interface markers like any placed object.

#include "engine/scene/component.h"

namespace game {

class UiFollowTransform final : public engine::Component {
 public:
  void LateUpdate() override;
};

}  // namespace game
