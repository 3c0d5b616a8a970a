#pragma once
// IPacker: how a channel cuts its received byte stream into messages and what it puts on the wire.
// Called on the network thread only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct PackerCut {
  enum class Kind { NeedMore, Message, Broken };
  Kind kind = Kind::NeedMore;
  // Bytes before the message that belong to no message; dropped by the channel.
  std::size_t skip = 0;
  // Length of the message that starts after `skip` (Kind::Message).
  std::size_t length = 0;
  // Why the stream is broken (Kind::Broken); the channel closes.
  std::string error;
};

class IPacker {
 public:
  virtual ~IPacker() = default;
  // Looks at the head of what was received and not yet taken.
  virtual PackerCut Cut(std::span<const std::uint8_t> buffered) const = 0;
  // The bytes to send for one outgoing packet.
  virtual std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> packet) const = 0;
  // The payload of one message cut from the stream.
  virtual std::vector<std::uint8_t> Decode(std::span<const std::uint8_t> message) const = 0;
};

}  // namespace platform
