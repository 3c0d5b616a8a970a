#pragma once
// AMessageContent: the base of message contents. Broadcast() publishes the content (payload: a
// shared IMessageContent) under GetProtocolId() and answers the event item; none for an empty id.
// Contents are held by std::shared_ptr (make_shared) so that they can be the payload.

#include <memory>
#include <string>

#include "framework/core/socket/i_message_content.h"

namespace framework {

class AMessageContent : public IMessageContent, public std::enable_shared_from_this<AMessageContent> {
 public:
  const ObjectRef& GetData() const override { return Data; }
  void SetData(ObjectRef data) override { Data = std::move(data); }
  std::string GetProtocolId() const override { return {}; }
  std::shared_ptr<IEventSystemItem> Broadcast() override;

  ObjectRef Data;
};

}  // namespace framework
