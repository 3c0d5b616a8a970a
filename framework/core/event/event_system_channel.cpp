/*
 * Groups event items under a channel name and separately keeps the channel's own actions and
 * functions. BroadCastEventItems and TriggerEventItems send a payload down into the items, while
 * BroadCastSelf and TriggerSelf are what a tagged item calls on its way up.
 */
#include "framework/core/event/event_system_channel.h"

#include <algorithm>

#include "framework/core/event/event_system_item.h"

namespace framework {

// The first item of a name stays, so an item offered twice, say through a repeated tag, is still
// grouped once.
void EventSystemChannel::AddEventItem(std::shared_ptr<IEventSystemItem> item) {
  if (!item || FindEventItem(item->EventName())) return;
  eventItems_.push_back(std::move(item));
}

// Matches by name, not by pointer.
void EventSystemChannel::RemoveEventItem(const std::shared_ptr<IEventSystemItem>& item) {
  if (!item) return;
  auto it = std::find_if(eventItems_.begin(), eventItems_.end(),
                         [&](const auto& held) { return held->EventName() == item->EventName(); });
  if (it != eventItems_.end()) eventItems_.erase(it);
}

std::shared_ptr<IEventSystemItem> EventSystemChannel::FindEventItem(std::string_view eventName) const {
  for (const auto& item : eventItems_) {
    if (item->EventName() == eventName) return item;
  }
  return nullptr;
}

void EventSystemChannel::BroadCastEventItems(const ObjectRef& payload) {
  // By index and holding each item: an action may leave or remove the item it is called for.
  for (std::size_t i = 0; i < eventItems_.size(); ++i) {
    std::shared_ptr<IEventSystemItem> item = eventItems_[i];
    if (auto* concrete = dynamic_cast<EventSystemItem*>(item.get())) {
      // Without bubbling, since an item tagged with this channel would otherwise run the channel's
      // own actions once per item.
      concrete->BroadCastSelf(payload, false);
    } else {
      item->BroadCast(payload);
    }
  }
}

std::optional<std::vector<ObjectRef>> EventSystemChannel::TriggerEventItems(const ObjectRef& payload) {
  std::vector<ObjectRef> results;
  for (std::size_t i = 0; i < eventItems_.size(); ++i) {
    std::shared_ptr<IEventSystemItem> item = eventItems_[i];
    auto* concrete = dynamic_cast<EventSystemItem*>(item.get());
    ObjectRef result = concrete ? concrete->TriggerSelf(payload, false) : item->Trigger(payload);
    // Empty results are left out, so positions don't match eventItems_; if nothing answers, the
    // list is empty rather than nullopt.
    if (result) results.push_back(std::move(result));
  }
  return results;
}

void EventSystemChannel::Register(ChannelAction action) { eventCallbacks_.Add(std::move(action)); }

void EventSystemChannel::Listener(EventFunc func) { funcCallbacks_.Add(std::move(func)); }

// Only lets go of the items; it doesn't dispose them.
void EventSystemChannel::Dispose() {
  eventItems_.clear();
  eventCallbacks_.Clear();
  funcCallbacks_.Clear();
}

void EventSystemChannel::BroadCastSelf(std::string_view eventName, const ObjectRef& payload) {
  eventCallbacks_.CallEach(eventName, payload);
}

ObjectRef EventSystemChannel::TriggerSelf(const ObjectRef& payload) {
  return funcCallbacks_.CallFirst(ObjectRef(), payload);
}

}  // namespace framework
