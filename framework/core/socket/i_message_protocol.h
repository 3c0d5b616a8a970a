#pragma once
// IMessageProtocol: a parser of one server-to-client protocol; reads its fields from the reader.

#include "framework/core/socket/i_message_reader.h"

namespace framework {

class IMessageProtocol {
 public:
  virtual ~IMessageProtocol() = default;
  virtual void Parse(IMessageReader& reader) = 0;
};

}  // namespace framework
