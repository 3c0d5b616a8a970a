/*
 * Builds the picture's colours by reading them straight off the materials on the subject's
 * renderers, starting from the struct's defaults and replacing each one whose material is found.
 */
#include "game/progress/character_portrait.h"

#include "engine/render/mesh_renderer.h"
#include "game/progress/modify_outfit.h"
#include "game/shared/figure_slots.h"

namespace game {

CharacterPortrait::Colors CharacterPortrait::Film() const {
  Colors c;
  const ModifyOutfit* m = subject.get();
  if (!m) return c;
  if (const auto* body = m->character.get()) {
    const auto& slots = body->sharedMaterials();
    if (slots.size() > FigureSlots::Shirt && slots[FigureSlots::Shirt]) c.shirt = slots[FigureSlots::Shirt]->color;
    if (slots.size() > FigureSlots::Skin && slots[FigureSlots::Skin]) c.skin = slots[FigureSlots::Skin]->color;
  }
  for (const auto& style : m->hair) {
    if (!style || !style->activeSelf()) continue;
    // Read in place: filmed every frame, so no reference to the asset is taken.
    if (const auto* r = style->GetComponent<engine::MeshRenderer>()) {
      const auto& mats = r->sharedMaterials();
      if (!mats.empty() && mats[0]) c.hair = mats[0]->color;
    }
    // The first active style decides, even when it has no renderer or material; hair then keeps
    // its default.
    break;
  }
  return c;
}

}  // namespace game
