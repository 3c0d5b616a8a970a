#pragma once
// EventHandle: one event key, looked up once. Broadcasting, registering and unregistering through
// it behave exactly as the string-keyed AppEvent calls of the same key, without hashing the key
// each time: the stored item is looked up again only after an item was stored or removed anywhere
// (or the store was replaced). Main thread only; keep handles in members or statics and use them
// in the per-frame paths.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "framework/core/event/event_callbacks.h"
#include "framework/core/event/event_item_handler.h"
#include "framework/core/event/event_system_dispatcher_center.h"
#include "framework/core/event/event_system_item.h"
#include "framework/core/event/i_event_system_item.h"
#include "framework/core/object_ref.h"

namespace framework {

class EventHandle {
 public:
  EventHandle() = default;
  explicit EventHandle(std::string_view eventName) : name_(eventName) {}

  const std::string& name() const { return name_; }

  // As AppEvent::BroadCastEvent(name(), payload): the stored item's listeners, with bubbling;
  // nothing when no item of the name is stored. Allocates nothing.
  void BroadCast(const ObjectRef& payload = {}) {
    // The common case: resolved to an item of the plain kind, no broadcast running.
    if (EventSystemDispatcherCenter::IdleAt(plainVersion_)) [[likely]] {
      EventSystemDispatcherCenter::OuterBroadcastScope scope(plainVersion_);
      plain_->BroadCastBubbling(payload);
    } else {
      BroadCastAny(payload);
    }
  }
  // As AppEvent::OnEvent(name(), action).
  std::shared_ptr<EventItemHandler> OnEvent(EventAction action);
  // As AppEvent::UnRegisterEvent(name(), action).
  void UnRegister(const EventAction& action);
  // The stored item, or null.
  const std::shared_ptr<IEventSystemItem>* item() {
    if (version_ != EventSystemDispatcherCenter::ItemsVersion()) Resolve();
    return found_;
  }

 private:
  void Resolve();
  // BroadCast in every other case: to be resolved, nested in another broadcast, another kind of item.
  [[gnu::noinline]] void BroadCastAny(const ObjectRef& payload);

  std::string name_;
  const std::shared_ptr<IEventSystemItem>* found_ = nullptr;  // valid while version_ is current
  EventSystemItem* plain_ = nullptr;  // found_'s item when it is exactly an EventSystemItem
  EventSystemDispatcherCenter* store_ = nullptr;  // the store found_ lives in
  std::uint64_t version_ = 0;
  // version_ when plain_ is set, else 0 (never a version): one comparison tells both.
  std::uint64_t plainVersion_ = 0;
};

}  // namespace framework
