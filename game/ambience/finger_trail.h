#pragma once
// A short trail that follows a held press: one more element is revealed for every frame the press
// lasts, each trailing one frame behind the one before it; a release hides them all.

#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/ui_rect.h"

namespace game {

class FingerTrail final : public engine::Component {
 public:
  // The trail's elements, head first. Each is placed by its offset from the screen's bottom-left
  // corner (anchor (0, 0)), in design pixels.
  std::vector<engine::Ref<engine::UiRect>> sprites;

  // Hides every element.
  void Disable();

  // Frames the current press has lasted; also the number of elements revealed (up to the list).
  int index() const { return index_; }

  void Start() override { Disable(); }
  void Update() override;

 private:
  int index_ = 0;
};

}  // namespace game
