/*
 * Joins one network channel to the logic module: outgoing fields go through the sender to the
 * channel, and incoming payloads go from the network thread through the main-thread queue to the
 * receiver. Init must run first, because it creates both transfer centers and subscribes to the
 * manager; before it, write, send and receive calls do nothing and Connect logs an error. The read
 * buffer and its reader are static, so all sockets share them.
 */
#include "framework/core/socket/socket_message.h"

#include <string>

#include "framework/core/log/log.h"
#include "framework/core/socket/orvik_message_package.h"

namespace framework {

// Keeps the tokens beside the events object that issued them, so Dispose needs nothing else to
// undo the subscriptions. While the pointer to this struct is null, nothing is subscribed.
struct SocketMessage::Subscriptions {
  platform::NetEvents* events = nullptr;
  platform::NetEvent<platform::NetChannelPtr>::Token connected = 0, disconnected = 0;
  platform::NetEvent<platform::NetChannelPtr, platform::NetError>::Token error = 0, closed = 0;
  platform::NetEvent<platform::NetChannelPtr, std::size_t>::Token sent = 0;
  platform::NetEvent<platform::NetChannelPtr, std::vector<std::uint8_t>>::Token message = 0;
};

BinaryReader SocketMessage::binaryReader;

// The reserve of 0x8000 (32768) bytes happens once, on first use. A longer message makes the
// vector grow, and the larger capacity is then reused.
std::vector<std::uint8_t>& SocketMessage::readMemeoryStream() {
  static std::vector<std::uint8_t> stream = [] {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(DEFAULT_RECIVE_SIZE);
    return bytes;
  }();
  return stream;
}

// Only remembers its arguments; no event is subscribed before Init. alive_ stores this object's
// address, which stays right because the class cannot be copied.
SocketMessage::SocketMessage(platform::NetworkManager* networkManager, platform::MainThreadQueue* mainThread,
                             MessageProtocolRegistry& registry)
    : configuredManager_(networkManager),
      configuredMainThread_(mainThread),
      registry_(registry),
      alive_(std::make_shared<SocketMessage*>(this)) {}

// Unsubscribes first, then drops the strong reference, so actions still waiting in the queue find
// their weak target expired and do nothing.
SocketMessage::~SocketMessage() {
  Dispose();
  alive_.reset();
}

namespace {

// What the network thread's handlers hold: fixed when they are made, so they never read the
// socket itself, which the main thread may be destroying meanwhile.
struct Bridge {
  platform::MainThreadQueue* queue;
  std::weak_ptr<SocketMessage*> target;
};

// Network thread: runs `action` on the main thread unless the socket is gone by then.
void HandOver(const std::shared_ptr<const Bridge>& bridge, std::function<void(SocketMessage&)> action) {
  // Without a queue the event is dropped; running the action here would touch the socket from the
  // network thread.
  if (!bridge->queue) return;
  bridge->queue->Post([target = bridge->target, action = std::move(action)] {
    if (auto alive = target.lock()) action(**alive);
  });
}

}  // namespace

// The transfer centers are made once and survive a later Init, so the hot-fix ids and a message
// being written are kept. They are created before the manager is looked at, so writing and
// Receiver work even without one.
void SocketMessage::Init() {
  if (!receiverTransferCenter) receiverTransferCenter = std::make_unique<ReceiverTransferCenter>(registry_);
  if (!senderTransferCenter) senderTransferCenter = std::make_unique<SenderTransferCenter>();
  Dispose();  // a second Init does not subscribe twice
  netWorkManager = configuredManager_;
  mainThreadDriver = configuredMainThread_;
  if (!netWorkManager) return;
  auto& events = netWorkManager->events();
  // The handlers share this bridge by value and capture no `this`, which is what keeps them off
  // the socket's own fields.
  const auto bridge = std::make_shared<const Bridge>(Bridge{mainThreadDriver, alive_});
  subscriptions_ = std::make_unique<Subscriptions>();
  subscriptions_->events = &events;
  // The channel is copied into the action, because the action runs after this handler has
  // returned. The handlers below do the same with their arguments.
  subscriptions_->connected = events.connected.Subscribe([bridge](const platform::NetChannelPtr& channel) {
    HandOver(bridge, [channel](SocketMessage& self) {
      if (self.OnConnected.HasSubscribers()) self.OnConnected.Invoke(channel);
    });
  });
  subscriptions_->disconnected = events.disconnected.Subscribe([bridge](const platform::NetChannelPtr& channel) {
    HandOver(bridge, [channel](SocketMessage& self) {
      if (self.OnDisconnect.HasSubscribers()) self.OnDisconnect.Invoke(channel);
    });
  });
  subscriptions_->error =
      events.error.Subscribe([bridge](const platform::NetChannelPtr& channel, const platform::NetError& error) {
        HandOver(bridge, [channel, error](SocketMessage& self) {
          if (self.OnError.HasSubscribers()) self.OnError.Invoke(channel, error);
        });
      });
  // Received and ignored: OnClosed is never raised; the error that closed the channel was.
  subscriptions_->closed = events.closed.Subscribe([](const platform::NetChannelPtr&, const platform::NetError&) {});
  subscriptions_->sent = events.sent.Subscribe([bridge](const platform::NetChannelPtr& channel, std::size_t bytes) {
    HandOver(bridge, [channel, bytes](SocketMessage& self) {
      if (self.OnSent.HasSubscribers()) self.OnSent.Invoke(channel, bytes);
    });
  });
  subscriptions_->message = events.message.Subscribe(
      [bridge](const platform::NetChannelPtr&, const std::vector<std::uint8_t>& payload) {
        HandOver(bridge, [payload](SocketMessage& self) { self.OnMessage(payload); });
      });
}

// Does nothing when nothing is subscribed, so Init and the destructor can both call it. Only the
// events stop: the channel, the transfer centers and the manager pointer stay as they are.
void SocketMessage::Dispose() {
  if (!subscriptions_) return;
  auto& events = *subscriptions_->events;
  events.connected.Unsubscribe(subscriptions_->connected);
  events.disconnected.Unsubscribe(subscriptions_->disconnected);
  events.error.Unsubscribe(subscriptions_->error);
  events.closed.Unsubscribe(subscriptions_->closed);
  events.sent.Unsubscribe(subscriptions_->sent);
  events.message.Unsubscribe(subscriptions_->message);
  subscriptions_.reset();
}

void SocketMessage::Connect(NetworkType type, std::string_view ip, int port) {
  if (ip.empty()) {
    Log::Error("IP地址不能为空");
    return;
  }
  if (!netWorkManager) {
    Log::Error("网络管理器创建失败");
    return;
  }
  const std::string address = std::string(NetworkTypeName(type)) + "://" + std::string(ip) + ":" + std::to_string(port);
  Log::Info("connect ip address = " + address);
  ConnectChannel = netWorkManager->CreateChannel(address, std::make_unique<OrvikMessagePackage>(), address);
  if (!ConnectChannel) {
    Log::Error("网络频道创建失败");
    return;
  }
  ConnectChannel->Connect();
}

// Clearing the pointer makes a later SendMessage return early and a second call here do nothing.
void SocketMessage::DisConntect() {
  if (ConnectChannel) ConnectChannel->Disconnect();
  ConnectChannel = nullptr;
}

// Returns silently without a channel, so the sender's own error line for that case is not reached
// from here.
void SocketMessage::SendMessage() {
  if (!ConnectChannel || !senderTransferCenter) return;
  senderTransferCenter->Send(ConnectChannel);
}

// Ids given before Init are lost, since no receiver exists yet to keep them.
void SocketMessage::SetHotFix(std::span<const std::int32_t> ids) {
  if (receiverTransferCenter) receiverTransferCenter->SetHotFix(ids);
}

// Starts a message; the Add calls below append to it and SendMessage hands it to the channel. The
// reference returned for chaining is ignored here.
void SocketMessage::WriteBegin(std::int32_t messageId) {
  if (senderTransferCenter) senderTransferCenter->Instance(messageId);
}
void SocketMessage::AddByte(std::uint8_t value) {
  if (senderTransferCenter) senderTransferCenter->AddByte(value);
}
void SocketMessage::AddShort(std::int16_t value) {
  if (senderTransferCenter) senderTransferCenter->AddShort(value);
}
void SocketMessage::AddUShort(std::uint16_t value) {
  if (senderTransferCenter) senderTransferCenter->AddUShort(value);
}
void SocketMessage::AddInt(std::int32_t value) {
  if (senderTransferCenter) senderTransferCenter->AddInt(value);
}
void SocketMessage::AddLong(std::int64_t value) {
  if (senderTransferCenter) senderTransferCenter->AddLong(value);
}
void SocketMessage::AddFloat(float value) {
  if (senderTransferCenter) senderTransferCenter->AddFloat(value);
}
void SocketMessage::AddBool(bool value) {
  if (senderTransferCenter) senderTransferCenter->AddBool(value);
}
void SocketMessage::AddStr(std::optional<std::string_view> value) {
  if (senderTransferCenter) senderTransferCenter->AddStr(value);
}

void SocketMessage::Receiver(BinaryReader* reader) {
  if (receiverTransferCenter) receiverTransferCenter->Receiver(reader);
}

// The reader is reset after the copy, because assign may move the buffer to new storage. The
// contents last only until the next message, so a parser must not keep references into them.
void SocketMessage::OnMessage(const std::vector<std::uint8_t>& payload) {
  auto& stream = readMemeoryStream();
  stream.assign(payload.begin(), payload.end());
  binaryReader.Reset(stream);
  Receiver(&binaryReader);
}

}  // namespace framework
