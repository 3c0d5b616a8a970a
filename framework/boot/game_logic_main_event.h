#pragma once
// GameLogicMainEvent: logs the interpreter domain broadcast under "KEY_REGISTER_EVENT" when the
// module is entered in the interpreted mode.

#include <memory>

#include "engine/scene/component.h"
#include "framework/core/event/event_item_handler.h"

namespace framework {

class GameLogicMainEvent : public engine::Component {
 public:
  void Start() override;
  void OnDestroy() override;

 private:
  std::shared_ptr<EventItemHandler> receipt_;
};

}  // namespace framework
