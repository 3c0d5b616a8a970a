#pragma once
// EventChannelEmpty: the channel answered for a channel name that nobody registered. It remembers the
// name looked up last; broadcasting or triggering its items only logs an error.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/event/event_system_channel.h"

namespace framework {

class EventChannelEmpty : public EventSystemChannel {
 public:
  explicit EventChannelEmpty(std::string channelName) : EventSystemChannel(std::move(channelName)) {}

  std::string TargetChannelName;

  void BroadCastEventItems(const ObjectRef& payload) override;
  std::optional<std::vector<ObjectRef>> TriggerEventItems(const ObjectRef& payload) override;
};

}  // namespace framework
