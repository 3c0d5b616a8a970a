/*
 * Holds what channels share whatever their transport: it cuts received bytes into messages, ends
 * connections and raises events. Transports pass bytes to Deliver, which keeps an unfinished
 * message in inbound_ for the next call. Disconnect and CloseQuietly post to the network thread,
 * where Close does the work.
 */
#include "platform/net/net_channel.h"

#include "platform/net/net_context.h"

namespace platform {

NetChannel::NetChannel(std::string name, NetAddress address, std::unique_ptr<IPacker> packer,
                       std::shared_ptr<NetContext> context)
    : name_(std::move(name)), address_(std::move(address)), packer_(std::move(packer)), context_(std::move(context)) {}

std::optional<NetError> NetChannel::Deliver(std::span<const std::uint8_t> received) {
  inbound_.insert(inbound_.end(), received.begin(), received.end());
  std::size_t at = 0;
  std::optional<NetError> broken;
  while (at < inbound_.size()) {
    const std::span<const std::uint8_t> rest(inbound_.data() + at, inbound_.size() - at);
    const PackerCut cut = packer_->Cut(rest);
    if (cut.kind == PackerCut::Kind::Broken) {
      broken = NetError{{}, "broken frame: " + cut.error};
      RaiseError(*broken);
      break;
    }
    // Bounded by what is there, so a skip past the end cannot carry the position outside the
    // buffer.
    at += std::min(cut.skip, rest.size());
    if (cut.kind == PackerCut::Kind::NeedMore || cut.length > inbound_.size() - at) break;
    const std::span<const std::uint8_t> message(inbound_.data() + at, cut.length);
    // While events are silenced, messages are still consumed, only not decoded.
    if (!Quiet()) context_->events.message.Raise(shared_from_this(), packer_->Decode(message));
    at += cut.length;
  }
  // With messages of 10 and 20 bytes in 35 received, the first 30 go and 5 stay. After a broken
  // frame everything goes, as no later boundary can be relied on.
  inbound_.erase(inbound_.begin(), inbound_.begin() + static_cast<std::ptrdiff_t>(broken ? inbound_.size() : at));
  return broken;
}

void NetChannel::Disconnect() {
  // The shared pointer keeps the channel alive until the posted work has run.
  asio::post(context_->io, [self = shared_from_this()] { self->Close(nullptr); });
}

void NetChannel::CloseQuietly() {
  asio::post(context_->io, [self = shared_from_this()] { self->Close(nullptr, true); });
}

void NetChannel::Close(const NetError* error, bool quiet) {
  if (state_ == State::Idle || state_ == State::Closed) return;
  state_ = State::Closed;
  connected_.store(false, std::memory_order_release);
  ++generation_;
  ReleaseTransport();
  if (quiet) return;
  if (error)
    RaiseClosed(*error);
  else
    RaiseDisconnected();
}

// Silences every channel of the context, while Close's quiet argument silences one closing.
bool NetChannel::Quiet() const { return context_->quiet.load(std::memory_order_acquire); }
void NetChannel::RaiseConnected() {
  if (!Quiet()) context_->events.connected.Raise(shared_from_this());
}
void NetChannel::RaiseDisconnected() {
  if (!Quiet()) context_->events.disconnected.Raise(shared_from_this());
}
void NetChannel::RaiseError(const NetError& error) {
  if (!Quiet()) context_->events.error.Raise(shared_from_this(), error);
}
void NetChannel::RaiseClosed(const NetError& error) {
  if (!Quiet()) context_->events.closed.Raise(shared_from_this(), error);
}
void NetChannel::RaiseSent(std::size_t bytes) {
  if (!Quiet()) context_->events.sent.Raise(shared_from_this(), bytes);
}

}  // namespace platform
