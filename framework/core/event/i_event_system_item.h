#pragma once
// IEventSystemItem: the listeners of one event name, with the channel tags that group it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/event/event_callbacks.h"
#include "framework/core/object_ref.h"

namespace framework {

class EventItemHandler;

class IEventSystemItem {
 public:
  virtual ~IEventSystemItem() = default;

  virtual const std::string& EventName() const = 0;
  // A copy of the tags, in order, duplicates included.
  virtual std::vector<std::string> GetChannelTags() const = 0;
  virtual void AddChannelTag(std::string_view channelName) = 0;
  virtual void RemoveChannelTag(std::string_view channelName) = 0;
  // Adds the action unless it is none or already held; always answers a receipt for (this, action).
  virtual std::shared_ptr<EventItemHandler> Register(EventAction action) = 0;
  virtual void UnRegister(const EventAction& action) = 0;
  virtual void Listener(EventFunc func) = 0;
  virtual void UnListener(const EventFunc& func) = 0;
  // Every action, then the actions of every tagged channel.
  virtual void BroadCast(const ObjectRef& payload) = 0;
  // The first function's result; with no function, the tagged channels' first functions are called
  // and none is answered.
  virtual ObjectRef Trigger(const ObjectRef& payload) = 0;
  virtual int GetCallbackCount() const = 0;
};

}  // namespace framework
