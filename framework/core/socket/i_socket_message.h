/*
 * Interface that joins three jobs around one connection: subscribing to its events, opening and
 * closing it, and building and receiving messages. An outgoing message is started with
 * WriteBegin(), filled by the Add calls and sent with SendMessage().
 */
#pragma once
// ISocketMessage: the logic module's one entry to the game server connection.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "framework/core/socket/binary_reader.h"
#include "framework/core/socket/network_type.h"
#include "framework/core/socket/socket_notification.h"
#include "platform/net/net_channel.h"
#include "platform/net/net_error.h"

namespace framework {

class ISocketMessage {
 public:
  using ChannelNotification = SocketNotification<platform::NetChannelPtr>;
  using FaultNotification = SocketNotification<platform::NetChannelPtr, platform::NetError>;
  using SentNotification = SocketNotification<platform::NetChannelPtr, std::size_t>;
  using Token = std::uint64_t;

  virtual ~ISocketMessage() = default;

  // The token returned is what the matching Remove call takes. Tokens of all five events are the
  // same plain integer type, so the compiler does not notice one passed to the wrong Remove.
  virtual Token AddOnConnected(ChannelNotification::Handler handler) = 0;
  virtual void RemoveOnConnected(Token token) = 0;
  virtual Token AddOnDisconnect(ChannelNotification::Handler handler) = 0;
  virtual void RemoveOnDisconnect(Token token) = 0;
  virtual Token AddOnClosed(FaultNotification::Handler handler) = 0;
  virtual void RemoveOnClosed(Token token) = 0;
  virtual Token AddOnError(FaultNotification::Handler handler) = 0;
  virtual void RemoveOnError(Token token) = 0;
  virtual Token AddOnSent(SentNotification::Handler handler) = 0;
  virtual void RemoveOnSent(Token token) = 0;

  // Gives a reference, not a copy, so a later SetConnectChannel() may change what it refers to.
  virtual const platform::NetChannelPtr& GetConnectChannel() const = 0;
  virtual void SetConnectChannel(platform::NetChannelPtr channel) = 0;

  virtual void Init() = 0;
  virtual void Connect(NetworkType type, std::string_view ip, int port) = 0;
  virtual void DisConntect() = 0;
  virtual void Dispose() = 0;
  // Takes neither a message nor a channel, so the object must already hold both.
  virtual void SendMessage() = 0;
  virtual void SetHotFix(std::span<const std::int32_t> ids) = 0;
  // The Add calls pass a value and no field name, so the order of the calls is what tells the
  // fields apart.
  virtual void WriteBegin(std::int32_t messageId) = 0;
  virtual void AddByte(std::uint8_t value) = 0;
  virtual void AddShort(std::int16_t value) = 0;
  virtual void AddUShort(std::uint16_t value) = 0;
  virtual void AddInt(std::int32_t value) = 0;
  virtual void AddLong(std::int64_t value) = 0;
  virtual void AddFloat(float value) = 0;
  virtual void AddBool(bool value) = 0;
  virtual void AddStr(std::optional<std::string_view> value) = 0;
  virtual void Receiver(BinaryReader* reader) = 0;
};

}  // namespace framework
