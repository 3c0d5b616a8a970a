#pragma once
// AppEvent: the one entry point of the event bus. Broadcast calls every action of a key; trigger
// answers with the first function of a key. Lookups that find nothing answer a placeholder ("Empty
// Event", "Empty Channel") that remembers the name, so calls chain without tests for none.
// Main thread only.

#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/core/event/event_callbacks.h"
#include "framework/core/event/event_channel_empty.h"
#include "framework/core/event/event_item_handler.h"
#include "framework/core/event/event_system_dispatcher_center.h"
#include "framework/core/event/event_system_item_empty.h"
#include "framework/core/event/i_event_system_channel.h"
#include "framework/core/event/i_event_system_item.h"
#include "framework/core/object_ref.h"

namespace framework {

class AppEvent {
 public:
  AppEvent() = delete;

  // None for a none action. Gets or creates the item (a new item is tagged with the channels named,
  // an existing one keeps its tags) and registers the action; a new receipt every time.
  static std::shared_ptr<EventItemHandler> OnEvent(std::string_view eventName, EventAction action,
                                                   std::initializer_list<std::string_view> channelNames = {});
  // As OnEvent, for a function; answers the item.
  static std::shared_ptr<IEventSystemItem> ListenerEvent(std::string_view eventName, EventFunc func,
                                                         std::initializer_list<std::string_view> channelNames = {});
  // An existing item unchanged; otherwise a new one tagged with channelName ("Default_Channel" when
  // empty).
  static std::shared_ptr<IEventSystemItem> AddEvent(std::string_view eventName, std::string_view channelName = {});
  // None for a none action. Gets or creates the channel and registers the action.
  static std::shared_ptr<IEventSystemChannel> OnChannel(std::string_view channelName, ChannelAction action);
  static std::shared_ptr<IEventSystemChannel> ListenerChannel(std::string_view channelName, EventFunc func);

  // None for an empty name. Broadcasts, with bubbling, to the item (the placeholder when nobody
  // registered the name, which calls nothing) and answers it. Allocates and copies nothing for a
  // registered name. The answer is valid until the next call into the bus: copy it to keep it.
  static const std::shared_ptr<IEventSystemItem>& BroadCastEvent(std::string_view eventName,
                                                                 const ObjectRef& payload = {}) {
    if (const auto* item = EventSystemDispatcherCenter::Instnace().BroadCastStored(eventName, payload)) return *item;
    return BroadCastUnstored(eventName, payload);
  }
  // None, and nothing called, for a none payload or an empty name; else the item's trigger result.
  static ObjectRef TriggerEvent(std::string_view eventName, const ObjectRef& payload);
  // None for an empty name. Broadcasts each item of the channel without bubbling; answers the channel.
  static std::shared_ptr<IEventSystemChannel> BroadCastChannelEvents(std::string_view channelName,
                                                                     const ObjectRef& payload = {});
  // None for an empty name; else the channel's TriggerEventItems.
  static std::optional<std::vector<ObjectRef>> TriggerChannelEvents(std::string_view channelName,
                                                                    const ObjectRef& payload);

  // The stored item or channel; the placeholder (remembering the name) when absent.
  static std::shared_ptr<IEventSystemItem> GetEvent(std::string_view eventName);
  static std::shared_ptr<IEventSystemChannel> GetEventChannel(std::string_view channelName);

  // Nothing for a none action or a name without an item (no placeholder, nothing created).
  static void UnRegisterEvent(std::string_view eventName, const EventAction& action);
  static void RemoveEvent(std::string_view eventName);
  static void RemoveEvent(const std::shared_ptr<IEventSystemItem>& item);
  static void RemoveChannel(std::string_view channelName);
  static void RemoveChannel(const std::shared_ptr<IEventSystemChannel>& channel);

  // The placeholders, named "Empty Event" and "Empty Channel".
  static const std::shared_ptr<EventSystemItemEmpty>& EmptyEvent();
  static const std::shared_ptr<EventChannelEmpty>& EmptyChannel();

  // A fresh store and fresh placeholders; for tests.
  static void Reset();

 private:
  // BroadCastEvent for a name without an item: none for an empty name, else the placeholder.
  static const std::shared_ptr<IEventSystemItem>& BroadCastUnstored(std::string_view eventName,
                                                                    const ObjectRef& payload);
};

}  // namespace framework
