#include "framework/core/socket/a_message_content.h"

#include "framework/core/event/app_event.h"

namespace framework {

std::shared_ptr<IEventSystemItem> AMessageContent::Broadcast() {
  const std::string key = GetProtocolId();
  if (key.empty()) return nullptr;
  // lock() gives null, without throwing, when no shared_ptr owns this object.
  std::shared_ptr<IMessageContent> self = weak_from_this().lock();
  return AppEvent::BroadCastEvent(key, ObjectRef(std::move(self)));
}

}  // namespace framework
