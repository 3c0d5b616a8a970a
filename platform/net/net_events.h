#pragma once
// NetEvents: the six events of the network manager, raised on the network thread. A subscriber
// that touches main-thread state hands the event over (MainThreadQueue) before doing so.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/net/net_error.h"
#include "platform/net/net_event.h"

namespace platform {

class NetChannel;
using NetChannelPtr = std::shared_ptr<NetChannel>;

struct NetEvents {
  NetEvent<NetChannelPtr> connected;
  // The connection ended: the peer closed it or Disconnect() was called. Raised once per connection.
  NetEvent<NetChannelPtr> disconnected;
  // A fault: connect failed, an I/O error, a broken frame, a packet that could not be sent.
  NetEvent<NetChannelPtr, NetError> error;
  // The channel closed itself after a fault (follows the error that caused it).
  NetEvent<NetChannelPtr, NetError> closed;
  // A packet of this many bytes left the channel.
  NetEvent<NetChannelPtr, std::size_t> sent;
  // One message cut from the stream by the channel's packer, decoded.
  NetEvent<NetChannelPtr, std::vector<std::uint8_t>> message;
};

}  // namespace platform
