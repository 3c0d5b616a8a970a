#pragma once
// Stands in for the results scene until it is built: takes the match result, shows it briefly
// and goes on to the next match. It changes no progress key.

#include <string>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/text.h"

namespace game {

class ResultsStandIn final : public engine::Component {
 public:
  float showSeconds = 1.5f;
  engine::Ref<engine::Text> title;
  engine::Ref<engine::Text> score;

  void Start() override;

 private:
  engine::Sequence GoOn();
};

}  // namespace game
