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
    if (const auto* r = style->GetComponent<engine::MeshRenderer>(); r && r->sharedMaterial())
      c.hair = r->sharedMaterial()->color;
    break;
  }
  return c;
}

}  // namespace game
