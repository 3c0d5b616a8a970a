/*
 * Dresses a model by putting an outfit's materials into its renderers and switching hair, skirt,
 * hat and glasses on or off. Awake and Initialize load an outfit by name and then apply it, while
 * OnValidate applies the one already set.
 */
#include "game/progress/modify_outfit.h"

#include <string>

#include "engine/core/console.h"
#include "engine/scene/engine.h"
#include "game/progress/saved_progress.h"
#include "game/shared/figure_slots.h"
#include "game/shared/prefs_keys.h"

namespace game {

namespace {

// Puts m into slot i, as the shared asset (editor) or into this renderer's own copy (run time).
// A missing material or slot leaves the slot as it is.
void SetSlot(engine::MeshRenderer& r, size_t i, const engine::MaterialRef& m, bool editor) {
  if (!m) return;
  if (editor) {
    auto slots = r.sharedMaterials();
    if (i >= slots.size()) return;
    slots[i] = m;
    r.SetSharedMaterials(std::move(slots));
    return;
  }
  const auto& own = r.materials();
  // Writes through the pointer, so the contents change but the slot keeps its own material object,
  // and the outfit's material is only read.
  if (i < own.size() && own[i]) *own[i] = *m;
}

}  // namespace

void ModifyOutfit::Awake() {
  if (dontUpdateOnAwake) return;
  auto& prefs = engine().prefs();
  if (player) {
    const std::string name = "Player_" + std::to_string(SavedProgress::Get(prefs, PrefsKeys::Player));
    Load(name);
    // Every playable character has an outfit; an opponent's number may have none (it then keeps its look).
    if (!outfit) engine::Console::Error("The player's outfit " + name + " is missing; the model keeps its look");
  } else {
    Load("Outfit_" + std::to_string(SavedProgress::Get(prefs, PrefsKeys::Match)));
  }
  SetOutfit(false);
}

void ModifyOutfit::Initialize(int index) {
  Load("Outfit_" + std::to_string(index));
  SetOutfit(false);
}

// A failed load stores null, which drops the earlier outfit and makes the following SetOutfit
// return without touching the model.
void ModifyOutfit::Load(std::string_view name) { outfit = Outfit::Load(engine().assets(), name); }

void ModifyOutfit::OnValidate() {
  if (outfit) SetOutfit(true);
}

void ModifyOutfit::SetOutfit(bool editor) {
  if (!outfit) return;
  const Outfit& o = *outfit;
  if (auto* body = character.get()) {
    SetSlot(*body, FigureSlots::Pants, o.pants, editor);
    SetSlot(*body, FigureSlots::Shirt, o.shirt, editor);
    SetSlot(*body, FigureSlots::Skin, o.skin, editor);
    SetSlot(*body, FigureSlots::Shoes, o.shoes, editor);
  }
  if (auto* r = racket.get()) SetSlot(*r, 0, o.racket, editor);
  for (size_t i = 0; i < hair.size(); ++i) {
    engine::GameObject* style = hair[i].get();
    if (!style) continue;
    if (auto* r = style->GetComponent<engine::MeshRenderer>()) SetSlot(*r, 0, o.hair, editor);
    // Hidden styles receive the hair material too, but just the one at hairType is shown; -1
    // matches no index and hides them all.
    style->SetActive(static_cast<int>(i) == o.hairType);
  }
  if (auto* s = skirt.get()) s->SetActive(o.female);
  for (size_t i = 0; i < hatRenderers.size(); ++i) {
    // hats may be the shorter list; a renderer without a hat object can still receive the
    // material.
    engine::GameObject* hat = i < hats.size() ? hats[i].get() : nullptr;
    if (static_cast<int>(i) != o.hatType) {
      if (hat) hat->SetActive(false);
      continue;
    }
    if (auto* r = hatRenderers[i].get()) SetSlot(*r, 0, o.hatMat, editor);
    if (!hat) continue;
    hat->SetActive(true);
    // The shift adds to the current position, so two applications move the hat 0.12. Leaving out
    // the editor form keeps repeated previews from pushing it further each time.
    if (o.female && !editor) {
      auto& t = hat->transform();
      t.SetPosition(t.position() + t.forward() * kFemaleHatShift);
    }
  }
  if (auto* g = glasses.get()) g->SetActive(o.glasses);
}

}  // namespace game
