/*
 * Interface with pure virtual calls only, so it holds no state and fixes no behaviour for
 * duplicate or unknown names. Items and channels travel as shared_ptr, so a copy a caller keeps
 * stays alive whatever the store later drops.
 */
#pragma once
// IEventSystemDispatcherCenter: the store of event items by name and channels by name.

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "framework/core/event/i_event_system_channel.h"
#include "framework/core/event/i_event_system_item.h"

namespace framework {

// A list of channel names, or none.
using ChannelNames = std::optional<std::span<const std::string_view>>;

class IEventSystemDispatcherCenter {
 public:
  virtual ~IEventSystemDispatcherCenter() = default;

  virtual std::shared_ptr<IEventSystemChannel> AddEventChannel(std::string_view channelName) = 0;
  // A bare nullptr does not compile here: it converts equally well to a name and to a channel
  // pointer.
  virtual std::shared_ptr<IEventSystemChannel> AddEventChannel(std::shared_ptr<IEventSystemChannel> channel) = 0;
  virtual std::shared_ptr<IEventSystemChannel> GetEventChannel(std::string_view channelName) const = 0;
  // The second argument picks the overload: std::nullopt or a span of names lands here, nullptr in
  // the channel overload. The span only views the caller's array, so names needed after the call
  // must be copied.
  virtual std::shared_ptr<IEventSystemItem> AddEventItem(std::string_view eventName, ChannelNames channelNames) = 0;
  virtual std::shared_ptr<IEventSystemItem> AddEventItem(const std::shared_ptr<IEventSystemItem>& item,
                                                         std::string_view channelName) = 0;
  virtual std::shared_ptr<IEventSystemItem> AddEventItem(std::string_view eventName,
                                                         const std::shared_ptr<IEventSystemChannel>& channel) = 0;
  virtual std::shared_ptr<IEventSystemItem> AddEventItem(const std::shared_ptr<IEventSystemItem>& item,
                                                         const std::shared_ptr<IEventSystemChannel>& channel) = 0;
  virtual std::shared_ptr<IEventSystemItem> GetEventItem(std::string_view eventName) const = 0;
  virtual void RemoveEventItem(std::string_view eventName) = 0;
  virtual void RemoveEventChannel(std::string_view channelName) = 0;
};

}  // namespace framework
