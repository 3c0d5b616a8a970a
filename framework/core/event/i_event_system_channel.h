#pragma once
// IEventSystemChannel: a named group of event items and the listeners of the whole group.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/event/event_callbacks.h"
#include "framework/core/event/i_event_system_item.h"
#include "framework/core/object_ref.h"

namespace framework {

class IEventSystemChannel {
 public:
  virtual ~IEventSystemChannel() = default;

  virtual const std::string& ChannelName() const = 0;
  // Ignored for none or when an item of the same name is grouped already.
  virtual void AddEventItem(std::shared_ptr<IEventSystemItem> item) = 0;
  // Removes the grouped item of the same name.
  virtual void RemoveEventItem(const std::shared_ptr<IEventSystemItem>& item) = 0;
  // Broadcasts every grouped item without bubbling (the channel's own actions are not called).
  virtual void BroadCastEventItems(const ObjectRef& payload) = 0;
  // Triggers every grouped item without bubbling; the results that are not none, in order.
  virtual std::optional<std::vector<ObjectRef>> TriggerEventItems(const ObjectRef& payload) = 0;
  virtual void Register(ChannelAction action) = 0;
  virtual void Listener(EventFunc func) = 0;
};

}  // namespace framework
