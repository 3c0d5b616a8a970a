/*
 * Both overrides call no listener; they log an error with the name the last failed lookup left in
 * TargetChannelName.
 */
#include "framework/core/event/event_channel_empty.h"

#include "framework/core/log/log.h"

namespace framework {

void EventChannelEmpty::BroadCastEventItems(const ObjectRef&) {
  Log::Error("消息频道已关闭，广播失败 = " + TargetChannelName);
}

std::optional<std::vector<ObjectRef>> EventChannelEmpty::TriggerEventItems(const ObjectRef&) {
  Log::Error("消息频道已关闭，广播失败 = " + TargetChannelName);
  return std::nullopt;
}

}  // namespace framework
