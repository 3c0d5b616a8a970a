#pragma once
// SocketMessage: the socket service of the logic module. It owns the connection (one channel of the
// network manager, packed by OrvikMessagePackage), the sender and the receiver. The manager's events
// arrive on the network thread and are handed to the main thread before anything here runs; every
// operation is main-thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/core/socket/i_socket_message.h"
#include "framework/core/socket/receiver_transfer_center.h"
#include "framework/core/socket/sender_transfer_center.h"
#include "platform/main_thread_queue.h"
#include "platform/net/network_manager.h"

namespace framework {

class SocketMessage final : public ISocketMessage {
 public:
  static constexpr std::size_t DEFAULT_RECIVE_SIZE = 0x8000;

  // Either may be absent: Init then subscribes nothing / Connect reports the missing manager.
  SocketMessage(platform::NetworkManager* networkManager, platform::MainThreadQueue* mainThread,
                MessageProtocolRegistry& registry = MessageProtocolRegistry::Instance());
  ~SocketMessage() override;
  SocketMessage(const SocketMessage&) = delete;
  SocketMessage& operator=(const SocketMessage&) = delete;

  Token AddOnConnected(ChannelNotification::Handler handler) override { return OnConnected.Add(std::move(handler)); }
  void RemoveOnConnected(Token token) override { OnConnected.Remove(token); }
  Token AddOnDisconnect(ChannelNotification::Handler handler) override { return OnDisconnect.Add(std::move(handler)); }
  void RemoveOnDisconnect(Token token) override { OnDisconnect.Remove(token); }
  Token AddOnClosed(FaultNotification::Handler handler) override { return OnClosed.Add(std::move(handler)); }
  void RemoveOnClosed(Token token) override { OnClosed.Remove(token); }
  Token AddOnError(FaultNotification::Handler handler) override { return OnError.Add(std::move(handler)); }
  void RemoveOnError(Token token) override { OnError.Remove(token); }
  Token AddOnSent(SentNotification::Handler handler) override { return OnSent.Add(std::move(handler)); }
  void RemoveOnSent(Token token) override { OnSent.Remove(token); }

  const platform::NetChannelPtr& GetConnectChannel() const override { return ConnectChannel; }
  void SetConnectChannel(platform::NetChannelPtr channel) override { ConnectChannel = std::move(channel); }

  void Init() override;
  void Connect(NetworkType type, std::string_view ip, int port) override;
  void DisConntect() override;
  void Dispose() override;
  void SendMessage() override;
  void SetHotFix(std::span<const std::int32_t> ids) override;
  void WriteBegin(std::int32_t messageId) override;
  void AddByte(std::uint8_t value) override;
  void AddShort(std::int16_t value) override;
  void AddUShort(std::uint16_t value) override;
  void AddInt(std::int32_t value) override;
  void AddLong(std::int64_t value) override;
  void AddFloat(float value) override;
  void AddBool(bool value) override;
  void AddStr(std::optional<std::string_view> value) override;
  void AddStr(const char* value) { AddStr(value ? std::optional<std::string_view>(value) : std::nullopt); }
  void Receiver(BinaryReader* reader) override;

  ReceiverTransferCenter* receiver() { return receiverTransferCenter.get(); }
  SenderTransferCenter* sender() { return senderTransferCenter.get(); }

 private:
  // Main thread: copies the payload into the shared read buffer and reads it.
  void OnMessage(const std::vector<std::uint8_t>& payload);

  platform::NetworkManager* configuredManager_;
  platform::MainThreadQueue* configuredMainThread_;
  MessageProtocolRegistry& registry_;

  platform::NetworkManager* netWorkManager = nullptr;
  platform::MainThreadQueue* mainThreadDriver = nullptr;
  std::unique_ptr<SenderTransferCenter> senderTransferCenter;
  std::unique_ptr<ReceiverTransferCenter> receiverTransferCenter;
  platform::NetChannelPtr ConnectChannel;

  ChannelNotification OnConnected;
  ChannelNotification OnDisconnect;
  FaultNotification OnClosed;
  FaultNotification OnError;
  SentNotification OnSent;

  struct Subscriptions;
  std::unique_ptr<Subscriptions> subscriptions_;
  // Expires when the socket goes: actions handed over to the main thread check it first.
  std::shared_ptr<SocketMessage*> alive_;

  // The one buffer every incoming message is copied into, and the reader over it.
  static std::vector<std::uint8_t>& readMemeoryStream();
  static BinaryReader binaryReader;
};

}  // namespace framework
