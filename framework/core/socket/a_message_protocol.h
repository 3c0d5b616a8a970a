#pragma once
// AMessageProtocol: the base of the parser classes; its Parse reads nothing.

#include "framework/core/socket/i_message_protocol.h"

namespace framework {

class AMessageProtocol : public IMessageProtocol {
 public:
  void Parse(IMessageReader&) override {}
};

}  // namespace framework
