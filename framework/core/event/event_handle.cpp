/*
 * Caches the store's item for one name. Resolve fills the cache, and the other methods compare
 * versions first, because the cached pointers may be used only while the store's version is
 * unchanged.
 */
#include "framework/core/event/event_handle.h"

#include <typeinfo>

#include "framework/core/event/app_event.h"

namespace framework {

void EventHandle::Resolve() {
  // Instnace() may create the store, which moves the version: read the version after it.
  auto& store = EventSystemDispatcherCenter::Instnace();
  store_ = &store;
  found_ = name_.empty() ? nullptr : store.FindEventItem(name_);
  plain_ = nullptr;
  if (found_) {
    IEventSystemItem& item = **found_;
    // An exact type match, since a dynamic_cast would also accept derived items; those take the
    // BroadCastFound path.
    if (typeid(item) == typeid(EventSystemItem)) plain_ = static_cast<EventSystemItem*>(&item);
  }
  version_ = EventSystemDispatcherCenter::ItemsVersion();
  plainVersion_ = plain_ ? version_ : 0;
}

void EventHandle::BroadCastAny(const ObjectRef& payload) {
  if (version_ != EventSystemDispatcherCenter::ItemsVersion()) Resolve();
  if (plain_) {
    EventSystemDispatcherCenter::BroadcastScope scope;
    plain_->BroadCastBubbling(payload);
  } else if (found_) {
    store_->BroadCastFound(found_, payload);
  }
}

std::shared_ptr<EventItemHandler> EventHandle::OnEvent(EventAction action) {
  if (!action) return nullptr;
  if (const auto* found = item()) return (*found)->Register(std::move(action));
  // With no item stored, AppEvent creates it; that moves the version, so the next use resolves to
  // the new item.
  return AppEvent::OnEvent(name_, std::move(action));
}

void EventHandle::UnRegister(const EventAction& action) {
  if (!action) return;
  if (const auto* found = item()) (*found)->UnRegister(action);
}

}  // namespace framework
