/*
 * Holds the actions and functions of one event name and passes the event on to the channels its
 * tags name. A broadcast runs all the actions and then the channels, while a trigger turns to the
 * channels only when the item has no function. Channels call the Self methods with bubble off, so
 * an event sent down doesn't come back up.
 */
#include "framework/core/event/event_system_item.h"

#include <algorithm>
#include <memory>

#include "framework/core/event/app_event.h"
#include "framework/core/event/event_item_handler.h"
#include "framework/core/event/event_system_channel.h"
#include "framework/core/event/event_system_dispatcher_center.h"

namespace framework {

EventSystemItem::EventSystemItem(std::string eventName, const std::vector<std::string>& channelTags)
    : eventName_(std::move(eventName)) {
  for (const auto& tag : channelTags) AddChannelTag(tag);
}

void EventSystemItem::AddChannelTag(std::string_view channelName) {
  if (!channelName.empty()) channelTags_.emplace_back(channelName);
}

void EventSystemItem::RemoveChannelTag(std::string_view channelName) {
  auto it = std::find(channelTags_.begin(), channelTags_.end(), channelName);
  if (it != channelTags_.end()) channelTags_.erase(it);
}

std::shared_ptr<EventItemHandler> EventSystemItem::Register(EventAction action) {
  eventCallbacks_.Add(action);
  // lock() gives null instead of throwing when no shared_ptr owns this item, and the receipt's
  // Dispose then skips UnRegister. Otherwise the receipt keeps the item alive.
  return std::make_shared<EventItemHandler>(weak_from_this().lock(), std::move(action));
}

void EventSystemItem::UnRegister(const EventAction& action) {
  // An action may unregister itself while it runs; parking keeps it from being destroyed before
  // the outermost broadcast ends.
  eventCallbacks_.Remove(action, EventSystemDispatcherCenter::ActionParking());
}

void EventSystemItem::Listener(EventFunc func) { funcCallbacks_.Add(std::move(func)); }

void EventSystemItem::UnListener(const EventFunc& func) { funcCallbacks_.Remove(func); }

// The qualified call skips virtual dispatch, so an override of BroadCastSelf isn't reached from
// here.
void EventSystemItem::BroadCast(const ObjectRef& payload) { EventSystemItem::BroadCastSelf(payload, true); }

ObjectRef EventSystemItem::Trigger(const ObjectRef& payload) { return EventSystemItem::TriggerSelf(payload, true); }

int EventSystemItem::GetCallbackCount() const {
  return static_cast<int>(eventCallbacks_.Size() + funcCallbacks_.Size());
}

void EventSystemItem::Dispose() {
  channelTags_.clear();
  eventCallbacks_.Clear(EventSystemDispatcherCenter::ActionParking());
  funcCallbacks_.Clear();
}

namespace {
// The channel of a tag as a concrete channel (the placeholder when the name is not registered).
std::shared_ptr<EventSystemChannel> TaggedChannel(std::string_view tag) {
  return std::dynamic_pointer_cast<EventSystemChannel>(AppEvent::GetEventChannel(tag));
}
}  // namespace

void EventSystemItem::BroadCastSelf(const ObjectRef& payload, bool bubble) {
  // Also when called by a channel or directly: no walk of an item's actions runs outside a
  // broadcast of the store.
  EventSystemDispatcherCenter::BroadcastScope scope;
  eventCallbacks_.CallEachParked(payload);
  // Tags are read after the actions have run, so an action that removes this item, which clears
  // its tags, also stops the bubbling.
  if (bubble && !channelTags_.empty()) BubbleBroadCast(payload);
}

void EventSystemItem::BubbleBroadCast(const ObjectRef& payload) {
  // By index: a channel action may retag this item.
  for (std::size_t i = 0; i < channelTags_.size(); ++i) {
    // The local handle keeps the channel alive even if one of its actions removes it.
    if (auto channel = TaggedChannel(channelTags_[i])) channel->BroadCastSelf(eventName_, payload);
  }
}

ObjectRef EventSystemItem::TriggerSelf(const ObjectRef& payload, bool bubble) {
  // With functions f and g, only f answers, and no channel is asked even if f returns none.
  if (!funcCallbacks_.Empty()) return funcCallbacks_.CallFirst(ObjectRef(), payload);
  if (bubble) {
    for (std::size_t i = 0; i < channelTags_.size(); ++i) {
      if (auto channel = TaggedChannel(channelTags_[i])) channel->TriggerSelf(payload);
    }
  }
  return nullptr;
}

}  // namespace framework
