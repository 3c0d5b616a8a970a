/*
 * Runs one Kcp engine on asio's network thread. Connect resolves the host, and Opened connects the
 * socket, builds the engine, hands over the packets that waited and starts two loops that renew
 * themselves: ReceiveNext feeds datagrams in and delivers messages, Tick drives the engine's
 * timers. Public calls post their work to the io context, so the engine and the state are touched
 * there without locks. Each pending handler holds the channel alive and compares the generation it
 * started with, so one left over from a closed connection does nothing.
 */
#include "platform/net/kcp_channel.h"

#include <chrono>

#include "platform/net/net_context.h"

namespace platform {
namespace {

// Cut to 32 bits, the value wraps about every 49.7 days, which the engine's modular comparisons
// allow for. A steady clock also keeps timeouts clear of changes to the wall clock.
std::uint32_t NowMs() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

constexpr int kSocketBufferBytes = 4 << 20;  // the system may grant less
constexpr int kDatagramsPerTurn = 256;        // taken at once before the flush that answers them

}  // namespace

// context is copied to the base, not moved, because the members initialized after it still read
// context->io.
KcpChannel::KcpChannel(std::string name, NetAddress address, std::unique_ptr<IPacker> packer,
                       std::shared_ptr<NetContext> context)
    : NetChannel(std::move(name), std::move(address), std::move(packer), context),
      resolver_(context->io),
      socket_(context->io),
      timer_(context->io),
      datagram_(65536) {}

void KcpChannel::Connect() {
  asio::post(context_->io, [self = Self()] {
    // Connecting twice is harmless, while an idle or closed channel starts afresh.
    if (self->state_ == State::Connecting || self->state_ == State::Connected) return;
    self->state_ = State::Connecting;
    // Half a message left from an earlier connection would otherwise be taken for the start of the
    // new stream.
    self->inbound_.clear();
    const std::uint64_t generation = ++self->generation_;
    self->resolver_.async_resolve(
        self->address_.host, std::to_string(self->address_.port),
        [self, generation](const asio::error_code& ec, const asio::ip::udp::resolver::results_type& results) {
          // Disconnect, or Disconnect and another Connect, may have run while the lookup was
          // pending; its result then belongs to no current attempt.
          if (generation != self->generation_ || self->state_ != State::Connecting) return;
          if (ec || results.empty()) {
            // A lookup that succeeds with no results carries no error code, so one is supplied.
            const NetError error{ec ? ec : asio::error::host_not_found, "cannot resolve " + self->address_.host};
            self->RaiseError(error);
            self->Close(&error);
            return;
          }
          self->Opened(results.begin()->endpoint());
        });
  });
}

void KcpChannel::Opened(const asio::ip::udp::endpoint& server) {
  asio::error_code ec;
  socket_.open(server.protocol(), ec);
  // Connecting a udp socket sends nothing; it fixes the peer, so the plain send and receive calls
  // below need no endpoint.
  if (!ec) socket_.connect(server, ec);
  if (ec) {
    const NetError error{ec, "cannot open a udp socket to " + address_.ToString()};
    RaiseError(error);
    Close(&error);
    return;
  }
  // Room for a whole window of answers arriving at once: a burst the kernel drops is resent, late.
  asio::error_code ignored;
  // The extra receives in ReceiveNext rely on this: they end with would_block once the socket is
  // empty, where a blocking call would hold up the whole network thread.
  socket_.non_blocking(true, ignored);
  socket_.set_option(asio::socket_base::receive_buffer_size(kSocketBufferBytes), ignored);
  socket_.set_option(asio::socket_base::send_buffer_size(kSocketBufferBytes), ignored);
  const NetworkOptions& options = context_->options;
  // Captures a bare this, as the engine is a member and cannot outlive the channel; a shared
  // pointer here would make the channel own itself.
  kcp_.emplace(options.kcpConv, [this](std::span<const std::uint8_t> datagram) {
    asio::error_code ignored;  // a datagram the kernel refuses is a lost datagram; kcp resends it
    socket_.send(asio::buffer(datagram.data(), datagram.size()), 0, ignored);
  });
  kcp_->SetNoDelay(options.kcpNoDelay, options.kcpIntervalMs, options.kcpFastResend, options.kcpNoCongestion);
  kcp_->SetWindow(options.kcpSendWindow, options.kcpReceiveWindow);
  // An MTU the engine refuses leaves its default of 1400 in force.
  kcp_->SetMtu(options.kcpMtu);
  kcp_->SetDeadLink(options.kcpDeadLink);
  kcp_->SetSendQueueLimit(options.kcpSendQueueBytes);
  state_ = State::Connected;
  connected_.store(true, std::memory_order_release);
  // Disconnect only posts its work, so a handler that calls it here does not take kcp_ away from
  // the lines below.
  RaiseConnected();
  for (auto& packet : waiting_) Submit(packet);
  waiting_.clear();
  kcp_->Flush(NowMs());
  ReceiveNext();
  Tick();
}

void KcpChannel::Send(std::vector<std::uint8_t> packet) {
  asio::post(context_->io, [self = Self(), packet = std::move(packet)]() mutable {
    if (self->state_ == State::Connecting) {
      self->waiting_.push_back(std::move(packet));
      return;
    }
    if (self->state_ != State::Connected) {
      self->RaiseError(NetError{asio::error::not_connected, "send on a channel that is not connected"});
      return;
    }
    if (!self->Submit(packet)) return;
    // Flushed at once, so the packet need not wait for the next tick if the windows have room.
    self->kcp_->Flush(NowMs());
    // Reports the size before encoding, and means that the engine took the packet, not that the
    // peer acknowledged it.
    self->RaiseSent(packet.size());
  });
}

bool KcpChannel::Submit(const std::vector<std::uint8_t>& packet) {
  const std::vector<std::uint8_t> encoded = packer_->Encode(packet);
  switch (kcp_->Send(encoded)) {
    case Kcp::SendResult::Queued:
      return true;
    case Kcp::SendResult::TooLong:
      RaiseError(NetError{asio::error::message_size, "packet too long for one kcp message"});
      return false;
    // Only this packet is lost; the connection stays open and later packets are accepted again
    // once acks free some room.
    case Kcp::SendResult::QueueFull:
      RaiseError(NetError{asio::error::no_buffer_space,
                          "kcp send queue to " + address_.ToString() + " is full (" + std::to_string(kcp_->WaitingBytes()) +
                              " bytes wait for the peer, limit kcpSendQueueBytes = " +
                              std::to_string(kcp_->sendQueueLimit()) + "): a packet of " +
                              std::to_string(encoded.size()) + " bytes was dropped"});
      return false;
  }
  return false;
}

void KcpChannel::ReceiveNext() {
  const std::uint64_t generation = generation_;
  // Only one asynchronous receive is pending at a time, and it is renewed at the handler's end, so
  // the handler may reuse datagram_ for the further receives.
  socket_.async_receive(asio::buffer(datagram_), [self = Self(), generation](const asio::error_code& ec,
                                                                             std::size_t bytes) {
    if (generation != self->generation_ || self->state_ != State::Connected) return;
    // An ICMP refusal (no server yet) or a datagram cut short is a lost datagram; kcp recovers.
    if (!ec) {
      const std::uint32_t now = NowMs();
      self->kcp_->Input(std::span<const std::uint8_t>(self->datagram_.data(), bytes), now);
      // What else has arrived goes in too, so that one flush answers the whole burst.
      for (int more = 0; more < kDatagramsPerTurn; ++more) {
        asio::error_code again;
        const std::size_t n = self->socket_.receive(asio::buffer(self->datagram_), 0, again);
        if (again == asio::error::would_block || again == asio::error::try_again) break;
        if (!again) self->kcp_->Input(std::span<const std::uint8_t>(self->datagram_.data(), n), now);
      }
      while (auto message = self->kcp_->Receive()) {
        if (const auto broken = self->Deliver(*message)) {
          self->Close(&*broken);
          // Close has destroyed the engine through ReleaseTransport, so nothing after this point
          // may touch kcp_, and the receive loop ends here.
          return;
        }
        if (self->state_ != State::Connected) return;
      }
      self->kcp_->Flush(NowMs());  // acks at once: the round trip must not wait for the next tick
    }
    self->ReceiveNext();
  });
}

void KcpChannel::Tick() {
  const std::uint64_t generation = generation_;
  timer_.expires_after(std::chrono::milliseconds(kcp_->intervalMs()));
  timer_.async_wait([self = Self(), generation](const asio::error_code& ec) {
    if (ec || generation != self->generation_ || self->state_ != State::Connected) return;
    self->kcp_->Update(NowMs());
    // Any flush may mark the link dead, but only this check acts on it, so the close can come up
    // to about one interval later.
    if (self->kcp_->DeadLink()) {
      const NetError error{asio::error::timed_out, "kcp link to " + self->address_.ToString() + " is dead"};
      self->RaiseError(error);
      self->Close(&error);
      return;
    }
    self->Tick();
  });
}

// Close moves the state and the generation before calling this, so the handlers cancelled here
// find themselves outdated. Packets still waiting are dropped without an event, and a later
// Connect can open the same socket object again.
void KcpChannel::ReleaseTransport() {
  asio::error_code ignored;
  resolver_.cancel();
  timer_.cancel();
  socket_.close(ignored);
  waiting_.clear();
  kcp_.reset();
}

}  // namespace platform
