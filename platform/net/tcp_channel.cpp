/*
 * Runs one tcp connection as a chain of asio handlers on the shared I/O context. Connect and Send
 * post their work there; a successful connect starts the read loop and flushes the packets queued
 * meanwhile, and after that ReadNext and WriteNext start each further operation from the
 * completion of the last. Handlers of the socket, timer and resolver carry the generation of their
 * connection, so a late completion from an earlier one changes nothing.
 */
#include "platform/net/tcp_channel.h"

#include "platform/net/net_context.h"

namespace platform {

// The context is passed to the base without std::move because the initializers after it still read
// the parameter.
TcpChannel::TcpChannel(std::string name, NetAddress address, std::unique_ptr<IPacker> packer,
                       std::shared_ptr<NetContext> context)
    : NetChannel(std::move(name), std::move(address), std::move(packer), context),
      resolver_(context->io),
      socket_(context->io),
      connectTimer_(context->io),
      readBuffer_(64 * 1024) {}

void TcpChannel::Connect() {
  asio::post(context_->io, [self = Self()] {
    if (self->state_ == State::Connecting || self->state_ == State::Connected) return;
    self->state_ = State::Connecting;
    self->inbound_.clear();
    const std::uint64_t generation = ++self->generation_;
    // One deadline covers resolving and connecting together: with the default 10000 ms, a lookup
    // that takes 4 s leaves 6 s for the connect.
    self->connectTimer_.expires_after(std::chrono::milliseconds(self->context_->options.connectTimeoutMs));
    self->connectTimer_.async_wait([self, generation](const asio::error_code& ec) {
      if (ec || generation != self->generation_ || self->state_ != State::Connecting) return;
      const NetError error{asio::error::timed_out, "connect to " + self->address_.ToString() + " timed out"};
      self->RaiseError(error);
      self->Close(&error);
    });
    self->resolver_.async_resolve(
        self->address_.host, std::to_string(self->address_.port),
        [self, generation](const asio::error_code& ec, const asio::ip::tcp::resolver::results_type& results) {
          if (generation != self->generation_ || self->state_ != State::Connecting) return;
          if (ec) {
            const NetError error{ec, "cannot resolve " + self->address_.host};
            self->RaiseError(error);
            self->Close(&error);
            return;
          }
          asio::async_connect(self->socket_, results,
                              [self, generation](const asio::error_code& ec2, const asio::ip::tcp::endpoint&) {
                                if (generation != self->generation_ || self->state_ != State::Connecting) return;
                                if (ec2) {
                                  const NetError error{ec2, "cannot connect to " + self->address_.ToString()};
                                  self->RaiseError(error);
                                  self->Close(&error);
                                  return;
                                }
                                // A timer that has already expired can still deliver its handler
                                // without an error after this cancel; the handler's state check
                                // then makes it do nothing.
                                self->connectTimer_.cancel();
                                asio::error_code ignored;
                                self->socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
                                self->state_ = State::Connected;
                                // Set before the event is raised, so a subscriber to connected
                                // already finds the flag true.
                                self->connected_.store(true, std::memory_order_release);
                                self->RaiseConnected();
                                self->ReadNext();
                                self->WriteNext();
                              });
        });
  });
}

void TcpChannel::Send(std::vector<std::uint8_t> packet) {
  asio::post(context_->io, [self = Self(), packet = std::move(packet)]() mutable {
    // While connecting, packets are accepted and wait in writes_; in Idle or Closed the packet is
    // dropped with an error event.
    if (self->state_ == State::Idle || self->state_ == State::Closed) {
      self->RaiseError(NetError{asio::error::not_connected, "send on a channel that is not connected"});
      return;
    }
    self->writes_.push_back(self->packer_->Encode(packet));
    self->WriteNext();
  });
}

// Keeps at most one async_write in flight, since overlapping ones could interleave their bytes on
// the stream. The buffer points into writes_.front(), which therefore stays queued until
// completion; push_back on a deque does not move it.
void TcpChannel::WriteNext() {
  if (writing_ || writes_.empty() || state_ != State::Connected) return;
  writing_ = true;
  const std::uint64_t generation = generation_;
  asio::async_write(socket_, asio::buffer(writes_.front()),
                    [self = Self(), generation](const asio::error_code& ec, std::size_t bytes) {
                      // Tested before writing_ is touched: by now the flag may belong to a newer
                      // connection's write.
                      if (generation != self->generation_) return;
                      self->writing_ = false;
                      if (self->state_ != State::Connected) return;
                      if (ec) {
                        const NetError error{ec, "send failed"};
                        self->RaiseError(error);
                        self->Close(&error);
                        return;
                      }
                      self->writes_.pop_front();
                      self->RaiseSent(bytes);
                      self->WriteNext();
                    });
}

void TcpChannel::ReadNext() {
  const std::uint64_t generation = generation_;
  socket_.async_read_some(asio::buffer(readBuffer_), [self = Self(), generation](const asio::error_code& ec,
                                                                                 std::size_t bytes) {
    if (generation != self->generation_ || self->state_ != State::Connected) return;
    // The peer ending the stream is a normal close, so no error is raised or passed on.
    if (ec == asio::error::eof) {
      self->Close(nullptr);
      return;
    }
    if (ec) {
      const NetError error{ec, "receive failed"};
      self->RaiseError(error);
      self->Close(&error);
      return;
    }
    if (const auto broken = self->Deliver(std::span<const std::uint8_t>(self->readBuffer_.data(), bytes))) {
      self->Close(&*broken);
      return;
    }
    // Checked again because the channel may have left Connected during Deliver.
    if (self->state_ == State::Connected) self->ReadNext();
  });
}

// Closing the socket makes pending operations complete with an error; their handlers still run
// later and stop at their own checks. Unsent packets are discarded.
void TcpChannel::ReleaseTransport() {
  asio::error_code ignored;
  resolver_.cancel();
  connectTimer_.cancel();
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  writes_.clear();
  // Without this reset, WriteNext would return early on the next connection, because the stale
  // completion never clears the flag.
  writing_ = false;
}

}  // namespace platform
