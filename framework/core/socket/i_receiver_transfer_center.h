#pragma once
// IReceiverTransferCenter: hands each received message to the module or to a parser.

#include <cstdint>
#include <span>

#include "framework/core/socket/binary_reader.h"

namespace framework {

class IReceiverTransferCenter {
 public:
  virtual ~IReceiverTransferCenter() = default;
  // Replaces the ids the module handles itself; an empty list keeps the previous one.
  virtual void SetHotFix(std::span<const std::int32_t> ids) = 0;
  virtual void Receiver(BinaryReader* reader) = 0;
};

}  // namespace framework
