#pragma once
// EventItemHandler: the receipt of one action registered on an event item.

#include <memory>

#include "framework/core/event/event_callbacks.h"
#include "framework/core/event/i_event_dispose.h"
#include "framework/core/event/i_event_system_item.h"

namespace framework {

class EventItemHandler : public IEventDispose {
 public:
  EventItemHandler(std::shared_ptr<IEventSystemItem> owner, EventAction callback)
      : Owner(std::move(owner)), Callback(std::move(callback)) {}

  std::shared_ptr<IEventSystemItem> Owner;
  EventAction Callback;

  // Unregisters the action from its owner when both are set, then forgets both.
  void Dispose() override;
};

}  // namespace framework
