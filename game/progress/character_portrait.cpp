/*
 * Reads shirt, skin and hair colours off the subject's current shared materials, replacing a
 * default only where a material is found.
 */
#include "game/progress/character_portrait.h"

#include "engine/render/mesh_renderer.h"
#include "game/progress/modify_outfit.h"

namespace game {

CharacterPortrait::Colors CharacterPortrait::Film() const {
  Colors c;
  const ModifyOutfit* m = subject.get();
  if (!m) return c;
  if (const auto* body = m->character.get()) {
    const auto& slots = body->sharedMaterials();
    if (slots.size() > 1 && slots[1]) c.shirt = slots[1]->color;
    if (slots.size() > 2 && slots[2]) c.skin = slots[2]->color;
  }
  for (const auto& style : m->hair) {
    if (!style || !style->activeSelf()) continue;
    // Read in place: filmed every frame, so no reference to the asset is taken.
    if (const auto* r = style->GetComponent<engine::MeshRenderer>()) {
      const auto& mats = r->sharedMaterials();
      if (!mats.empty() && mats[0]) c.hair = mats[0]->color;
    }
    // The first active style decides, even without a renderer or material; hair then keeps its
    // default.
    break;
  }
  return c;
}

}  // namespace game
