/*
 * Serves the game protocol over tcp and over KCP on udp, from one io_context. The constructor
 * starts three loops, for accepting, for datagrams and for a 10 ms timer, and each starts its next
 * round from its own handler. Both transports gather bytes in a stream per client and pass it to
 * GameProtocol::Serve. The datagram and timer handlers both change the session map without a lock,
 * so they must not run at the same time. Handlers hold a plain this, so the server must outlive
 * them.
 */
#include "tools/game_server/game_server.h"

#include <cstdio>

#include "tools/game_server/game_protocol.h"

namespace toolsgameserver {
namespace {

std::uint32_t NowMs() {
  using namespace std::chrono;
  // The cast keeps the low 32 bits, so the value wraps after about 49.7 days.
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Udp reports no disconnect, so a client that left is noticed only by its silence.
constexpr auto kSessionIdle = std::chrono::seconds(60);

}  // namespace

GameServer::GameServer(asio::io_context& io, GameServerOptions options)
    : io_(io),
      options_(std::move(options)),
      acceptor_(io, asio::ip::tcp::endpoint(asio::ip::make_address(options_.host), options_.tcpPort)),
      udp_(io, asio::ip::udp::endpoint(asio::ip::make_address(options_.host), options_.kcpPort)),
      timer_(io),
      datagram_(65536) {
  Accept();
  ReceiveUdp();
  Tick();
}

void GameServer::Log(const std::string& text) const {
  if (options_.verbose && !text.empty()) std::fprintf(stderr, "%s", text.c_str());
}

void GameServer::Accept() {
  // The handler's copy of the pointer keeps the socket alive while the accept is pending.
  auto socket = std::make_shared<asio::ip::tcp::socket>(io_);
  acceptor_.async_accept(*socket, [this, socket](const asio::error_code& ec) {
    if (!ec) {
      asio::error_code ignored;
      socket->set_option(asio::ip::tcp::no_delay(true), ignored);
      ServeTcp(socket);
    }
    // A failed accept doesn't end the loop; only cancelling it, as closing the acceptor does,
    // stops it.
    if (ec != asio::error::operation_aborted) Accept();
  });
}

namespace {

// One tcp client; lives as long as a read of it is pending.
class TcpConnection : public std::enable_shared_from_this<TcpConnection> {
 public:
  TcpConnection(std::shared_ptr<asio::ip::tcp::socket> socket, std::function<void(const std::string&)> log)
      : socket_(std::move(socket)), log_(std::move(log)), buffer_(65536) {}

  void Read() {
    // The handler owns the connection through self. Returning without another Read drops that last
    // reference, which destroys the connection and closes its socket.
    socket_->async_read_some(asio::buffer(buffer_), [self = shared_from_this()](const asio::error_code& ec,
                                                                                std::size_t n) {
      if (ec) return;
      self->stream_.insert(self->stream_.end(), self->buffer_.begin(),
                           self->buffer_.begin() + static_cast<std::ptrdiff_t>(n));
      std::vector<std::vector<std::uint8_t>> answers;
      std::string log;
      const bool ok = GameProtocol::Serve(self->stream_, answers, &log);
      self->log_(log);
      asio::error_code ignored;
      // These writes block until each answer is out or fails, so the local buffers live long
      // enough and the order is kept. Answers to messages ahead of a broken one are written before
      // the close below.
      for (auto& answer : answers) asio::write(*self->socket_, asio::buffer(answer), ignored);
      if (!ok) {
        self->socket_->close(ignored);
        return;
      }
      self->Read();
    });
  }

 private:
  std::shared_ptr<asio::ip::tcp::socket> socket_;
  std::function<void(const std::string&)> log_;
  std::vector<std::uint8_t> buffer_;
  std::vector<std::uint8_t> stream_;
};

}  // namespace

void GameServer::ServeTcp(std::shared_ptr<asio::ip::tcp::socket> socket) {
  // The temporary pointer dies at the end of this statement; from then on the pending read keeps
  // the connection alive.
  std::make_shared<TcpConnection>(std::move(socket), [this](const std::string& text) { Log(text); })->Read();
}

void GameServer::ReceiveUdp() {
  udp_.async_receive_from(asio::buffer(datagram_), from_, [this](const asio::error_code& ec, std::size_t n) {
    if (ec == asio::error::operation_aborted) return;
    if (!ec && n >= platform::Kcp::kHeaderSize) {
      // The conversation number is little-endian, unlike the protocol's own fields: 01 02 00 00 is
      // 513.
      const std::uint32_t conv = std::uint32_t(datagram_[0]) | std::uint32_t(datagram_[1]) << 8 |
                                 std::uint32_t(datagram_[2]) << 16 | std::uint32_t(datagram_[3]) << 24;
      if (conv == options_.kcpConv) {
        auto [it, added] = sessions_.try_emplace(from_);
        KcpSession& session = it->second;
        if (added) {
          // The next receive overwrites from_, so the output callback needs its own copy of the
          // address.
          const auto peer = from_;
          session.kcp = std::make_unique<platform::Kcp>(conv, [this, peer](std::span<const std::uint8_t> d) {
            asio::error_code ignored;
            udp_.send_to(asio::buffer(d.data(), d.size()), peer, 0, ignored);
          });
          session.kcp->SetNoDelay(true, 10, 2, true);
          session.kcp->SetWindow(128, 128);
        }
        session.lastSeen = std::chrono::steady_clock::now();
        const std::uint32_t now = NowMs();
        session.kcp->Input(std::span<const std::uint8_t>(datagram_.data(), n), now);
        bool ok = true;
        while (auto message = session.kcp->Receive()) {
          // Bytes are joined into a stream first, so a protocol message may be split over several
          // KCP messages.
          session.stream.insert(session.stream.end(), message->begin(), message->end());
          std::vector<std::vector<std::uint8_t>> answers;
          std::string log;
          // Serve stands left of && so that it still runs after an earlier failure; ok then stays
          // false.
          ok = GameProtocol::Serve(session.stream, answers, &log) && ok;
          Log(log);
          for (auto& answer : answers) session.kcp->Send(answer);
        }
        // Has to come before the erase, which destroys the Kcp along with any answers still queued
        // in it.
        session.kcp->Flush(now);
        // A later datagram from the same address starts a fresh session.
        if (!ok) sessions_.erase(it);
      }
    }
    ReceiveUdp();
  });
}

void GameServer::Tick() {
  timer_.expires_after(std::chrono::milliseconds(10));
  timer_.async_wait([this](const asio::error_code& ec) {
    if (ec) return;
    const std::uint32_t now = NowMs();
    const auto wall = std::chrono::steady_clock::now();
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      it->second.kcp->Update(now);
      // lastSeen moves only when a datagram arrives, so sending to a silent client doesn't extend
      // its 60 seconds.
      if (it->second.kcp->DeadLink() || wall - it->second.lastSeen > kSessionIdle)
        it = sessions_.erase(it);
      else
        ++it;
    }
    Tick();
  });
}

}  // namespace toolsgameserver
