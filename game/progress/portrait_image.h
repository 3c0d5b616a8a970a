#pragma once
// A bracket picture: an interface image that shows a character portrait once one is assigned.
// Until then it is an empty slot. The window draws an Image of ImageShape::Portrait with the
// colours kept here (skin, hair, shirt), refreshed after every frame's updates.

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/image.h"
#include "game/progress/character_portrait.h"

namespace game {

class PortraitImage final : public engine::Component {
 public:
  // --- scene values ---
  engine::Color emptyColor{0.12f, 0.14f, 0.24f, 0.85f};  // the slot before a portrait is assigned
  engine::Ref<engine::Image> image;                        // the element drawn

  // --- state ---
  engine::Ref<CharacterPortrait> texture;  // the portrait shown; none: an empty slot
  CharacterPortrait::Colors colors;        // what the window paints the portrait with

  void SetTexture(engine::Ref<CharacterPortrait> portrait);
  bool hasTexture() const { return static_cast<bool>(texture); }

  void Awake() override;
  void LateUpdate() override;

 private:
  void Refresh();
};

}  // namespace game
