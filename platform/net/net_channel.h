#pragma once
// NetChannel: one connection of the network manager, over tcp or kcp. Its operations may be called
// from any thread; the work and every event run on the network thread. Packets sent before the
// connection is up wait for it; a packet sent to a closed channel raises an error event.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/net/net_address.h"
#include "platform/net/net_error.h"
#include "platform/net/packer.h"

namespace platform {

struct NetContext;

class NetChannel : public std::enable_shared_from_this<NetChannel> {
 public:
  virtual ~NetChannel() = default;
  NetChannel(const NetChannel&) = delete;
  NetChannel& operator=(const NetChannel&) = delete;

  const std::string& name() const { return name_; }
  const NetAddress& address() const { return address_; }
  bool IsConnected() const { return connected_.load(std::memory_order_acquire); }

  // Connects (again, after a disconnect); connected, or error and closed, follow.
  virtual void Connect() = 0;
  // The packer's Encode of the packet goes out after what was sent before.
  virtual void Send(std::vector<std::uint8_t> packet) = 0;
  // Ends the connection; disconnected follows when it was open or opening.
  void Disconnect();
  // Ends the connection without raising events (the manager shutting down).
  void CloseQuietly();

 protected:
  enum class State { Idle, Connecting, Connected, Closed };

  NetChannel(std::string name, NetAddress address, std::unique_ptr<IPacker> packer,
             std::shared_ptr<NetContext> context);

  // Network thread. Ends a connection that is open or opening, once: handlers of it are ignored from
  // here on (the generation moves), the transport lets go of its resources, then, unless quiet,
  // closed follows when `error` is set (the error was raised already) and disconnected otherwise.
  void Close(const NetError* error, bool quiet = false);
  // Cancels what the transport has pending and closes its socket.
  virtual void ReleaseTransport() = 0;

  // Network thread. Appends received bytes and raises a message event for each complete message.
  // The fault, after raising error, when the packer found the stream broken; the caller then closes.
  std::optional<NetError> Deliver(std::span<const std::uint8_t> received);
  bool Quiet() const;
  void RaiseConnected();
  void RaiseDisconnected();
  void RaiseError(const NetError& error);
  void RaiseClosed(const NetError& error);
  void RaiseSent(std::size_t bytes);

  std::string name_;
  NetAddress address_;
  std::unique_ptr<IPacker> packer_;
  std::shared_ptr<NetContext> context_;
  std::atomic<bool> connected_{false};
  std::vector<std::uint8_t> inbound_;
  State state_ = State::Idle;
  std::uint64_t generation_ = 0;  // handlers of an older connection are ignored
};

using NetChannelPtr = std::shared_ptr<NetChannel>;

}  // namespace platform
