#pragma once
// EventSystemChannel: a named group of event items. Its actions hear every bubbling broadcast of any
// item tagged with its name, with the item's name.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/event/callback_list.h"
#include "framework/core/event/event_callbacks.h"
#include "framework/core/event/i_event_dispose.h"
#include "framework/core/event/i_event_system_channel.h"
#include "framework/core/object_ref.h"

namespace framework {

class EventSystemChannel : public IEventSystemChannel, public IEventDispose {
 public:
  explicit EventSystemChannel(std::string channelName) : channelName_(std::move(channelName)) {}

  const std::string& ChannelName() const override { return channelName_; }
  void AddEventItem(std::shared_ptr<IEventSystemItem> item) override;
  void RemoveEventItem(const std::shared_ptr<IEventSystemItem>& item) override;
  void BroadCastEventItems(const ObjectRef& payload) override;
  std::optional<std::vector<ObjectRef>> TriggerEventItems(const ObjectRef& payload) override;
  void Register(ChannelAction action) override;
  void Listener(EventFunc func) override;

  // Clears the grouped items, the actions and the functions.
  void Dispose() override;

  // Calls the channel's actions with (eventName, payload): the bubbling of a tagged item.
  void BroadCastSelf(std::string_view eventName, const ObjectRef& payload);
  // The first function's result, or none.
  ObjectRef TriggerSelf(const ObjectRef& payload);

  // The grouped items, in the order they joined.
  const std::vector<std::shared_ptr<IEventSystemItem>>& EventItems() const { return eventItems_; }
  std::shared_ptr<IEventSystemItem> FindEventItem(std::string_view eventName) const;
  std::size_t ActionCount() const { return eventCallbacks_.Size(); }
  std::size_t FuncCount() const { return funcCallbacks_.Size(); }

 private:
  std::string channelName_;
  // A channel groups few items; a list keeps their order and is searched by name.
  std::vector<std::shared_ptr<IEventSystemItem>> eventItems_;
  CallbackList<ChannelActionFn> eventCallbacks_;
  CallbackList<EventFuncFn> funcCallbacks_;
};

}  // namespace framework
