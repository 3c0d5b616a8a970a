/*
 * Copies the portrait's colours and the matching shape into the image on assignment, on Awake and
 * in every LateUpdate, so a portrait whose colours change later is picked up without another
 * SetTexture.
 */
#include "game/progress/portrait_image.h"

namespace game {

void PortraitImage::SetTexture(engine::Ref<CharacterPortrait> portrait) {
  texture = portrait;
  Refresh();
}

void PortraitImage::Awake() { Refresh(); }

void PortraitImage::LateUpdate() { Refresh(); }

void PortraitImage::Refresh() {
  engine::Image* img = image.get();
  if (!img) return;
  if (const CharacterPortrait* p = texture.get()) {
    colors = p->Film();
    img->imageShape = engine::ImageShape::Portrait;
    img->color = colors.shirt;
  } else {
    img->imageShape = engine::ImageShape::RoundedRect;
    img->color = emptyColor;
  }
}

}  // namespace game
