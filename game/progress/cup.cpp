#include "game/progress/cup.h"

#include "engine/scene/engine.h"
#include "game/progress/saved_progress.h"
#include "game/shared/prefs_keys.h"

namespace game {

void Cup::Awake() {
  if (cups.empty()) return;
  for (auto& c : cups)
    if (c) c->SetActive(false);
  const int n = static_cast<int>(cups.size());
  // A stored count edited below zero still picks a cup.
  const int i = ((SavedProgress::Get(engine().prefs(), PrefsKeys::Tournament) % n) + n) % n;
  if (cups[static_cast<size_t>(i)]) cups[static_cast<size_t>(i)]->SetActive(true);
}

}  // namespace game
