#pragma once
// The net volume or a court zone behind an end: reports an active ball entering it.

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace game {

class GameManager;

class CourtTrigger final : public engine::Component {
 public:
  engine::Ref<GameManager> manager;
  // true: the net; false: a court zone.
  bool net = false;

  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
