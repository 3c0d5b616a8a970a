/*
 * Drives one client socket by waiting for readiness and then reading or writing without blocking.
 * A readable event drains the socket through the server's shared buffer, hands the bytes to
 * GameProtocol::Serve, which appends answers to output_, and ends in one Flush. What the socket
 * refuses stays in output_ until a writable event calls Flush again. Failures end in Close, which
 * acts once, and each pending wait holds a shared_ptr to the connection, so a handler never runs
 * on a destroyed object.
 */
#include "tools/game_server/tcp_connection.h"

#include "tools/game_server/game_protocol.h"
#include "tools/game_server/game_server.h"

namespace toolsgameserver {
namespace {

// A received-stream or output buffer above this is given back once it empties.
constexpr std::size_t kKeptCapacity = 4096;

void Release(std::vector<std::uint8_t>& buffer) {
  buffer.clear();
  if (buffer.capacity() > kKeptCapacity) std::vector<std::uint8_t>().swap(buffer);
}

}  // namespace

TcpConnection::TcpConnection(GameServer& server, asio::ip::tcp::socket socket, std::uint64_t id)
    : server_(server), socket_(std::move(socket)), id_(id), openedAt_(Clock::now()), lastHeard_(openedAt_) {
  asio::error_code ec;
  // Fails when the peer has already gone; the connection is then named "?" instead of throwing.
  const auto remote = socket_.remote_endpoint(ec);
  peer_ = ec ? std::string("?") : remote.address().to_string() + ":" + std::to_string(remote.port());
  socket_.non_blocking(true, ec);
  socket_.set_option(asio::ip::tcp::no_delay(true), ec);
}

// Separate from the constructor because shared_from_this works only once a shared_ptr owns the
// object.
void TcpConnection::Start() { WaitReadable(); }

void TcpConnection::WaitReadable() {
  socket_.async_wait(asio::ip::tcp::socket::wait_read, [self = shared_from_this()](const asio::error_code& ec) {
    // Closing the socket completes its pending waits too, so a handler may run after Close and
    // must not touch the socket.
    if (self->closed_) return;
    if (ec) return self->Close("wait failed: " + ec.message());
    self->OnReadable();
  });
}

void TcpConnection::OnReadable() {
  // Drained until the socket would block: the readiness is reported once per arrival.
  std::string log;
  std::string* protocolLog = server_.options().verbose ? &log : nullptr;
  for (;;) {
    const std::span<std::uint8_t> buffer = server_.readBuffer();
    asio::error_code ec;
    const std::size_t n = socket_.read_some(asio::buffer(buffer.data(), buffer.size()), ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) break;
    // The client may have closed only its sending side, so the answers get one write attempt
    // first. If that write fails, Flush closes with its own reason and this Close does nothing.
    if (ec == asio::error::eof) return Flush(), Close("the client closed the connection");
    if (ec) return Close("read failed: " + ec.message());
    lastHeard_ = Clock::now();
    GameProtocol::Served served;
    // With nothing left over, messages are served straight from the shared buffer and only the
    // unfinished tail is copied, since the next read overwrites that buffer. Of 100 bytes with 80
    // consumed, 20 go to stream_, and the next read is appended to them.
    if (stream_.empty()) {
      served = GameProtocol::Serve(std::span<const std::uint8_t>(buffer.data(), n), output_, protocolLog);
      if (!served.broken) stream_.assign(buffer.begin() + static_cast<std::ptrdiff_t>(served.consumed), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    } else {
      stream_.insert(stream_.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
      served = GameProtocol::Serve(stream_, output_, protocolLog);
      stream_.erase(stream_.begin(), stream_.begin() + static_cast<std::ptrdiff_t>(served.consumed));
    }
    if (stream_.empty()) Release(stream_);
    if (served.messages > 0) greeted_ = true;
    server_.Log(log);
    log.clear();
    if (served.broken) return Flush(), Close("broken frame from the client");
    // Counts only unwritten bytes: 1,500,000 in output_ with outputAt_ at 600,000 leaves 900,000,
    // under the default bound of 1,048,576.
    if (output_.size() - outputAt_ > server_.options().maxOutputBytes)
      return Close("over " + std::to_string(server_.options().maxOutputBytes) +
                   " bytes of answers unread: the client does not read");
    if (n < buffer.size()) break;  // a short read took everything there was
  }
  Flush();
  // Flush may have closed the connection.
  if (!closed_) WaitReadable();
}

void TcpConnection::Flush() {
  // While a writable wait is pending, new answers just join output_, so there is never a second
  // wait for writing.
  if (closed_ || waitingWritable_ || outputAt_ == output_.size()) return;
  asio::error_code ec;
  const std::size_t n = socket_.write_some(asio::buffer(output_.data() + outputAt_, output_.size() - outputAt_), ec);
  if (ec && ec != asio::error::would_block && ec != asio::error::try_again) return Close("write failed: " + ec.message());
  outputAt_ += n;
  if (outputAt_ == output_.size()) {
    // Reset together with output_; a stale offset would make size() - outputAt_ wrap to a huge
    // number.
    outputAt_ = 0;
    Release(output_);
    return;
  }
  WaitWritable();
}

void TcpConnection::WaitWritable() {
  waitingWritable_ = true;
  socket_.async_wait(asio::ip::tcp::socket::wait_write, [self = shared_from_this()](const asio::error_code& ec) {
    // Cleared before Flush, which would otherwise return at its first test and leave the answers
    // unsent.
    self->waitingWritable_ = false;
    if (self->closed_) return;
    if (ec) return self->Close("wait failed: " + ec.message());
    self->Flush();
  });
}

void TcpConnection::FlushAndClose(const std::string& why) {
  Flush();
  Close(why);
}

void TcpConnection::Close(const std::string& why) {
  if (closed_) return;
  // Set before anything else, so that a further Close returns at once and Forget is called a
  // single time.
  closed_ = true;
  asio::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  Release(stream_);
  Release(output_);
  outputAt_ = 0;
  server_.Forget(*this, why);
}

}  // namespace toolsgameserver
