#include "game/ambience/visitor_spawner.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/core/random.h"
#include "engine/scene/engine.h"
#include "game/ambience/visitor.h"
#include "game/match/game_manager.h"
#include "game/shared/figure_slots.h"
#include "game/shared/prefs_keys.h"

namespace game {

namespace {
// One uniform draw over the list, made even when the list is empty so that the draws of every
// seat keep their order whatever the scene supplies; none for an empty list.
engine::MaterialRef Pick(engine::Random& random, const std::vector<engine::MaterialRef>& list) {
  const int i = random.Range(0, static_cast<int>(list.size()));
  return list.empty() ? nullptr : list[static_cast<size_t>(i)];
}
}  // namespace

void VisitorSpawner::Awake() {
  // Computed wide: a stored number near the integer limit must not overflow.
  const int64_t match = engine().prefs().GetInt(PrefsKeys::TournamentMatchNumber);
  visitorChance_ = static_cast<int>(std::min<int64_t>(2 * match + 2, INT_MAX));
}

void VisitorSpawner::Start() {
  engine::Random& random = engine().random();
  int seated = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (!rows[r]) continue;
    const engine::Vec3 anchor = rows[r]->transform().position();
    const int seats = numRow - static_cast<int>(r % 2);
    for (int i = 0; i < seats; ++i) {
      if (random.Range(0, visitorChance_) == 0) continue;
      Seat(anchor, i);
      ++seated;
    }
  }
  if (auto* gm = scene().FindObjectOfType<GameManager>()) gm->log().spectators = seated;
}

// The draws follow the seating steps in order: child, jitter, body type, body speed, eye speed,
// pants, shirt, skin, shoes, hat material, hat shown.
void VisitorSpawner::Seat(const engine::Vec3& rowAnchor, int seat) {
  engine::Random& random = engine().random();
  const bool kid = random.Range(0, 2) == 0;
  engine::Vec3 p = rowAnchor;
  if (kid) p.y += kidOffset;
  const float x = p.x - static_cast<float>(seat) * space + random.Range(-randomPos, randomPos);

  engine::GameObject* go = visitor ? scene().Instantiate(*visitor, {x, p.y, p.z}, engine::Euler(rotation)) : nullptr;
  Visitor* v = go ? go->GetComponent<Visitor>() : nullptr;
  if (go) go->transform().SetParent(&transform(), true);

  const int type = random.Range(0, 5);
  const float bodySpeed = random.Range(0.75f, 1.2f);
  const float eyeSpeed = random.Range(0.85f, 1.15f);
  if (v && v->anim) {
    v->anim->SetInteger("Type", type);
    v->anim->speed = bodySpeed;
    anims_.push_back(v->anim);
  }
  if (v && v->eyes) v->eyes->speed = eyeSpeed;

  // In slot order (FigureSlots).
  const engine::MaterialRef picks[FigureSlots::Count] = {Pick(random, pants), Pick(random, shirts),
                                                         Pick(random, skinTones), Pick(random, shoes)};
  if (v && v->rend) {
    std::vector<engine::MaterialRef> slots = v->rend->sharedMaterials();
    if (slots.size() < FigureSlots::Count) slots.resize(FigureSlots::Count, slots.empty() ? nullptr : slots.back());
    for (size_t s = 0; s < FigureSlots::Count; ++s)
      if (picks[s]) slots[s] = picks[s];
    v->rend->SetSharedMaterials(std::move(slots));
  }

  const engine::MaterialRef hatMaterial = Pick(random, hats);
  const bool hatShown = random.Range(0, 3) == 0;
  if (v && v->hat) {
    if (auto* hr = v->hat->GetComponent<engine::MeshRenderer>(); hr && hatMaterial) hr->SetSharedMaterial(hatMaterial);
    // Nothing shows a hat later, and an inactive object is looked at again every frame until it
    // starts: a hat that is not shown is removed, so a full stand costs nothing per frame.
    if (!hatShown) scene().Destroy(v->hat.get());
  }

  if (go && kid) go->transform().SetLocalScale(go->transform().localScale() * kidSize);
}

void VisitorSpawner::Cheer() { React("CheeringType", "Cheer"); }

void VisitorSpawner::Disbelief() { React("SadType", "Sad"); }

void VisitorSpawner::React(std::string_view blend, std::string_view trigger) {
  engine::Random& random = engine().random();
  for (const auto& a : anims_) {
    if (!a) continue;
    a->SetFloat(blend, static_cast<float>(random.Range(0, 3)) * 0.5f);
    a->SetTrigger(trigger);
  }
}

}  // namespace game
