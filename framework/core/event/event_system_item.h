#pragma once
// EventSystemItem: the one item of an event name. Created through the store (always owned by a
// std::shared_ptr, so that its receipts can name it as their owner).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/event/callback_list.h"
#include "framework/core/event/event_callbacks.h"
#include "framework/core/event/i_event_dispose.h"
#include "framework/core/event/i_event_system_item.h"
#include "framework/core/object_ref.h"

namespace framework {

class EventSystemItem : public IEventSystemItem,
                        public IEventDispose,
                        public std::enable_shared_from_this<EventSystemItem> {
 public:
  // Empty tags are dropped.
  explicit EventSystemItem(std::string eventName, const std::vector<std::string>& channelTags = {});

  const std::string& EventName() const override { return eventName_; }
  std::vector<std::string> GetChannelTags() const override { return channelTags_; }
  void AddChannelTag(std::string_view channelName) override;
  void RemoveChannelTag(std::string_view channelName) override;
  std::shared_ptr<EventItemHandler> Register(EventAction action) override;
  void UnRegister(const EventAction& action) override;
  void Listener(EventFunc func) override;
  void UnListener(const EventFunc& func) override;
  void BroadCast(const ObjectRef& payload) override;
  ObjectRef Trigger(const ObjectRef& payload) override;
  int GetCallbackCount() const override;

  // Clears the tags, the actions and the functions.
  void Dispose() override;

  // Calls the actions in order; with bubble, then every tagged channel's actions with (name, payload).
  virtual void BroadCastSelf(const ObjectRef& payload, bool bubble);
  // What BroadCast does for this class, without the virtual calls, for a caller that holds an
  // EventSystemDispatcherCenter::BroadcastScope. Every walk of an item's actions runs inside one,
  // and the actions an item drops meanwhile are parked by the store until the outermost one ends.
  void BroadCastBubbling(const ObjectRef& payload) {
    eventCallbacks_.CallEachParked(payload);
    if (!channelTags_.empty()) BubbleBroadCast(payload);
  }
  // The first function's result. With no function and bubble, calls every tagged channel's first
  // function, drops the results and answers none.
  virtual ObjectRef TriggerSelf(const ObjectRef& payload, bool bubble);

 private:
  // Kept out of line so that the common broadcast, to an item without tags, stays small.
  [[gnu::noinline]] void BubbleBroadCast(const ObjectRef& payload);

  std::string eventName_;
  std::vector<std::string> channelTags_;
  CallbackList<EventActionFn> eventCallbacks_;
  CallbackList<EventFuncFn> funcCallbacks_;
};

}  // namespace framework
