#pragma once
// IMessageContent: the content of one message, broadcast on the event bus under its protocol id.

#include <memory>
#include <string>

#include "framework/core/event/i_event_system_item.h"
#include "framework/core/object_ref.h"

namespace framework {

class IMessageContent {
 public:
  virtual ~IMessageContent() = default;
  virtual const ObjectRef& GetData() const = 0;
  virtual void SetData(ObjectRef data) = 0;
  virtual std::string GetProtocolId() const = 0;
  virtual std::shared_ptr<IEventSystemItem> Broadcast() = 0;
};

}  // namespace framework
