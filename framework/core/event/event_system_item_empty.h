#pragma once
// EventSystemItemEmpty: the item answered for an event name that nobody registered. It remembers the
// name looked up last; broadcasting it does nothing and triggering it answers none.

#include <string>
#include <utility>

#include "framework/core/event/event_system_item.h"

namespace framework {

class EventSystemItemEmpty : public EventSystemItem {
 public:
  explicit EventSystemItemEmpty(std::string eventName) : EventSystemItem(std::move(eventName)) {}

  std::string TargetEventItemName;

  void BroadCast(const ObjectRef&) override {}
  ObjectRef Trigger(const ObjectRef&) override { return nullptr; }
  void BroadCastSelf(const ObjectRef&, bool) override {}
  ObjectRef TriggerSelf(const ObjectRef&, bool) override { return nullptr; }
};

}  // namespace framework
