#pragma once
// The picture of one bracket character, as a camera filming it would give: the colours its model
// wears right now. Bracket pictures (PortraitImage) show one of these.

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace game {

class ModifyOutfit;

class CharacterPortrait final : public engine::Component {
 public:
  struct Colors {
    engine::Color skin{0.96f, 0.78f, 0.62f, 1.0f};
    engine::Color hair{0.25f, 0.16f, 0.1f, 1.0f};
    engine::Color shirt{0.9f, 0.3f, 0.3f, 1.0f};
  };

  // --- scene values ---
  engine::Ref<ModifyOutfit> subject;  // the filmed model
  bool player = false;                // the player's own: framed so as to be found at a glance

  // The look of the subject now; the defaults when it is gone.
  Colors Film() const;
};

}  // namespace game
