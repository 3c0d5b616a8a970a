#pragma once
// IMessageReader: takes the fields of one received message apart, in the order they are asked for.
// A field read past the end of the message throws MessageReadError.

#include <cstdint>
#include <string>

#include "framework/core/socket/binary_reader.h"

namespace framework {

class IMessageReader {
 public:
  virtual ~IMessageReader() = default;
  // False, after logging, for an absent stream.
  virtual bool BeginRead(BinaryReader* reader) = 0;
  virtual std::uint8_t ReadByte() = 0;
  virtual std::int16_t ReadShort() = 0;
  virtual std::uint16_t ReadUShort() = 0;
  virtual std::int32_t ReadInt() = 0;
  virtual std::int64_t ReadLong() = 0;
  virtual float ReadFloat() = 0;
  virtual std::string ReadString() = 0;
  virtual bool ReadBool() = 0;
};

}  // namespace framework
