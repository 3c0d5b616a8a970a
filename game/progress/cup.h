#pragma once
// Shows the cup of the stored tournament count, cyclically; the others are hidden.

#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"

namespace game {

class Cup final : public engine::Component {
 public:
  // --- scene values ---
  std::vector<engine::Ref<engine::GameObject>> cups;  // one per cup; at least one

  void Awake() override;
};

}  // namespace game
