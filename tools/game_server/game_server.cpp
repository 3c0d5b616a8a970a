/*
 * Serves the same game messages over TCP and over KCP on UDP, driven by one io_context. Readiness
 * waits start AcceptAll and ReceiveAll, which work in bounded turns and then either wait again or
 * post themselves behind other handlers. TCP connections live in connections_ until Forget; KCP
 * sessions are keyed by peer endpoint and live in sessions_ until CloseSession. Tick drives the
 * KCP timers and Sweep closes what has gone quiet. No lock guards the shared maps and buffers, so
 * handlers must not run at the same time, and stopping_ is what ends each chain.
 */
#include "tools/game_server/game_server.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "tools/game_server/game_protocol.h"
#include "tools/game_server/tcp_connection.h"

namespace toolsgameserver {
namespace {

// Milliseconds for kcp from a clock that does not jump with the wall time. The 32-bit value wraps
// after about 49.7 days.
std::uint32_t NowMs() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Work taken in one turn before the others get theirs.
constexpr int kAcceptsPerTurn = 64;
constexpr int kDatagramsPerTurn = 256;
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
constexpr std::size_t kKcpChunk = 64 * 1024;  // answers go to kcp in messages of at most this
constexpr int kSocketBuffer = 4 << 20;
constexpr std::size_t kTrimAfterWave = 256;  // connections open at once before their going is a wave

// Holds one descriptor in reserve for AcceptAll to give up when the process has none left. Gives
// -1 on failure, so users test for >= 0.
int OpenSpare() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

// Failures where the client stays in the listen queue: the process or system limit on descriptors,
// or no memory. The listener then stays readable, so waiting on it again at once would spin.
bool OutOfDescriptors(const asio::error_code& ec) {
  return ec == asio::error::no_descriptors || ec.value() == ENFILE || ec == asio::error::no_buffer_space ||
         ec == asio::error::no_memory;
}

}  // namespace

// options is moved from in the list, so the later initialisers read options_, which has to be
// declared ahead of the sockets. A bad host or a port in use throws from here.
GameServer::GameServer(asio::io_context& io, GameServerOptions options)
    : io_(io),
      options_(std::move(options)),
      acceptor_(io, asio::ip::tcp::endpoint(asio::ip::make_address(options_.host), options_.tcpPort)),
      udp_(io, asio::ip::udp::endpoint(asio::ip::make_address(options_.host), options_.kcpPort)),
      kcpTimer_(io),
      sweepTimer_(io),
      acceptPause_(io),
      readBuffer_(64 * 1024),
      datagram_(65536) {
  // Read back from the sockets, since a configured port of 0 lets the system pick one.
  tcpPort_ = acceptor_.local_endpoint().port();
  kcpPort_ = udp_.local_endpoint().port();
  // AcceptAll and ReceiveAll loop until would_block; on blocking sockets they would hang the whole
  // server once the queue was empty.
  acceptor_.non_blocking(true);
  udp_.non_blocking(true);
  // The buffer sizes are a wish: if the system refuses them, the server runs with what it has.
  asio::error_code ignored;
  udp_.set_option(asio::socket_base::receive_buffer_size(kSocketBuffer), ignored);
  udp_.set_option(asio::socket_base::send_buffer_size(kSocketBuffer), ignored);
  spareDescriptor_ = OpenSpare();
  WaitAcceptable();
  WaitDatagrams();
  Tick();
  Sweep();
}

GameServer::~GameServer() {
  if (!stopping_) Shutdown();
  if (spareDescriptor_ >= 0) ::close(spareDescriptor_);
}

void GameServer::Log(const std::string& text) const {
  // Empty text is dropped so that callers can pass a log that nothing was written to. Protocol
  // logs already end in a newline, hence the check on the last character below.
  if (!options_.logEvents || text.empty()) return;
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::fprintf(stderr, "%s %s%s", stamp, text.c_str(), text.back() == '\n' ? "" : "\n");
}

// --- tcp ---

void GameServer::WaitAcceptable() {
  if (stopping_) return;
  // This only reports that a client waits and fires once. AcceptAll does the accepting and arms
  // the next wait when the queue is empty.
  acceptor_.async_wait(asio::ip::tcp::acceptor::wait_read, [this](const asio::error_code& ec) {
    if (stopping_ || ec == asio::error::operation_aborted) return;
    AcceptAll();
  });
}

void GameServer::AcceptAll() {
  // Each way out leaves one continuation: a new wait when the queue is empty, the pause timer
  // after a failure, or a posted call when the turn is used up. Two at once would run parallel
  // accept chains, none would stop accepting.
  for (int i = 0; i < kAcceptsPerTurn; ++i) {
    asio::ip::tcp::socket socket(io_);
    asio::error_code ec;
    acceptor_.accept(socket, ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) return WaitAcceptable();
    // The client left before it was accepted; the next one may be fine.
    if (ec == asio::error::connection_aborted) continue;
    if (OutOfDescriptors(ec)) {
      // Shed the waiting client with the spare descriptor, so it hears a close rather than hanging,
      // and try again a little later rather than spinning on a listener that stays readable.
      if (spareDescriptor_ >= 0) {
        ::close(spareDescriptor_);
        // The listener is non-blocking, so this returns at once even if the client has gone
        // meanwhile. The spare is reopened only after the shed socket is closed, as it needs that
        // descriptor.
        const int shed = ::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
        if (shed >= 0) ::close(shed);
        spareDescriptor_ = OpenSpare();
      }
      Log("tcp accept: out of file descriptors (" + std::to_string(connections_.size()) +
          " open); a waiting client was closed; accepting again in " + std::to_string(kAcceptPause.count()) + " ms");
      return PauseAccepting();
    }
    if (ec) {
      Log("tcp accept failed: " + ec.message() + "; accepting again in " + std::to_string(kAcceptPause.count()) + " ms");
      return PauseAccepting();
    }
    // The cap is applied after accepting, so that the client sees a close and does not sit in the
    // listen queue.
    if (connections_.size() >= options_.maxConnections) {
      asio::error_code ignored;
      // A peer that has already left has no endpoint. With the error code this logs an empty
      // address instead of throwing.
      const auto remote = socket.remote_endpoint(ignored);
      Log("tcp " + remote.address().to_string() + ":" + std::to_string(remote.port()) + " refused: at the cap of " +
          std::to_string(options_.maxConnections) + " connections");
      socket.close(ignored);
      continue;
    }
    const std::uint64_t id = nextId_++;
    auto connection = std::make_shared<TcpConnection>(*this, std::move(socket), id);
    // Entered before Start, so that a Forget from then on finds the entry.
    connections_.emplace(id, connection);
    Log("tcp " + connection->peer() + " connected (" + std::to_string(connections_.size()) + " open)");
    connection->Start();
  }
  // More may wait: take them in a later turn, after the others have had theirs.
  asio::post(io_, [this] {
    if (!stopping_) AcceptAll();
  });
}

void GameServer::PauseAccepting() {
  // No wait on the listener is armed during the pause; this timer alone resumes accepting.
  acceptPause_.expires_after(kAcceptPause);
  acceptPause_.async_wait([this](const asio::error_code& ec) {
    if (!ec && !stopping_) AcceptAll();
  });
}

void GameServer::Forget(TcpConnection& connection, const std::string& why) {
  // This drops the map's reference while connection is still used below, so the caller must hold
  // its own.
  connections_.erase(connection.id());
  // The 1 is the connection just erased: with 300 open, 299 remain and the peak is 300.
  peakSinceTrim_ = std::max(peakSinceTrim_, connections_.size() + 1);
  Log("tcp " + connection.peer() + " closed: " + why + " (" + std::to_string(connections_.size()) + " open)");
}

// --- kcp ---

std::string GameServer::Name(const asio::ip::udp::endpoint& peer) {
  return peer.address().to_string() + ":" + std::to_string(peer.port());
}

void GameServer::WaitDatagrams() {
  if (stopping_) return;
  udp_.async_wait(asio::ip::udp::socket::wait_read, [this](const asio::error_code& ec) {
    if (stopping_ || ec == asio::error::operation_aborted) return;
    ReceiveAll();
  });
}

void GameServer::ReceiveAll() {
  // A peer is listed once per datagram, and its session may have been closed since. The lookup and
  // the touched flag below reduce this to one flush for each live session.
  std::vector<asio::ip::udp::endpoint> touched;
  bool drained = false;
  for (int i = 0; i < kDatagramsPerTurn; ++i) {
    asio::ip::udp::endpoint from;
    asio::error_code ec;
    // The buffer is larger than the biggest UDP payload, so no datagram is cut short.
    const std::size_t n = udp_.receive_from(asio::buffer(datagram_), from, 0, ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
      drained = true;
      break;
    }
    if (ec) continue;  // an ICMP refusal of an earlier send: nothing to read
    Receive(n, from);
    touched.push_back(from);
  }
  // Acks and answers of the whole turn go out together, one flush per session.
  const std::uint32_t now = NowMs();
  for (const auto& peer : touched) {
    auto it = sessions_.find(peer);
    if (it != sessions_.end() && it->second.touched) {
      it->second.touched = false;
      it->second.kcp->Flush(now);
    }
  }
  // Only an empty socket goes back to waiting. After a full turn the rest is taken in a posted
  // call, behind the handlers already queued.
  if (drained)
    WaitDatagrams();
  else
    asio::post(io_, [this] {
      if (!stopping_) ReceiveAll();
    });
}

void GameServer::Receive(std::size_t bytes, const asio::ip::udp::endpoint& from) {
  if (bytes < platform::Kcp::kHeaderSize) return;
  // The conversation number leads the datagram, low byte first: 04 03 02 01 is 0x01020304.
  // Datagrams with another number are dropped without a log line.
  const std::uint32_t conv = std::uint32_t(datagram_[0]) | std::uint32_t(datagram_[1]) << 8 |
                             std::uint32_t(datagram_[2]) << 16 | std::uint32_t(datagram_[3]) << 24;
  if (conv != options_.kcpConv) return;
  const std::span<const std::uint8_t> datagram(datagram_.data(), bytes);
  const std::uint32_t now = NowMs();
  auto it = sessions_.find(from);
  if (it == sessions_.end()) {
    if (sessions_.size() >= options_.maxKcpSessions) {
      ++refusedSessionDatagrams_;
      const auto wall = Clock::now();
      // At most one line a second, with the count since the last one, so a flood of new peers does
      // not flood the log.
      if (wall - lastRefusedSessionLog_ >= std::chrono::seconds(1)) {
        Log("kcp " + Name(from) + " refused: at the cap of " + std::to_string(options_.maxKcpSessions) + " sessions (" +
            std::to_string(refusedSessionDatagrams_) + " datagrams of new peers dropped)");
        lastRefusedSessionLog_ = wall;
        refusedSessionDatagrams_ = 0;
      }
      return;
    }
    KcpSession session;
    // from is captured by value: it refers to a local of ReceiveAll, while the session lives on
    // and sends from Tick as well.
    session.kcp = std::make_unique<platform::Kcp>(conv, [this, from](std::span<const std::uint8_t> d) {
      asio::error_code ignored;  // a datagram the kernel refuses is a lost one; kcp resends it
      udp_.send_to(asio::buffer(d.data(), d.size()), from, 0, ignored);
    });
    session.kcp->SetNoDelay(true, 10, 2, true);
    session.kcp->SetWindow(128, 128);
    session.kcp->SetSendQueueLimit(options_.kcpSendQueueBytes);
    // A datagram that is not kcp opens no session.
    if (!session.kcp->Input(datagram, now)) return;
    it = sessions_.emplace(from, std::move(session)).first;
    peakSinceTrim_ = std::max(peakSinceTrim_, sessions_.size() + connections_.size());
    Log("kcp " + Name(from) + " session opened (" + std::to_string(sessions_.size()) + " open)");
  } else if (!it->second.kcp->Input(datagram, now)) {
    // A rejected datagram leaves lastHeard alone, so it does not keep an idle session open.
    return;
  }
  KcpSession& session = it->second;
  session.lastHeard = Clock::now();
  session.touched = true;
  std::string log;
  while (auto message = session.kcp->Receive()) {
    // Kcp message borders mean nothing to the game protocol. A 20-byte game message may come as 12
    // bytes and then 8: the first part stays in stream until the second completes it.
    session.stream.insert(session.stream.end(), message->begin(), message->end());
    const auto served = GameProtocol::Serve(session.stream, session.answers, options_.verbose ? &log : nullptr);
    session.stream.erase(session.stream.begin(), session.stream.begin() + static_cast<std::ptrdiff_t>(served.consumed));
    Log(log);
    log.clear();
    // CloseSession destroys the session, so neither session nor it may be used afterwards. Answers
    // gathered in this call go with it.
    if (served.broken) return CloseSession(it, "broken frame from the peer");
  }
  // For 150000 bytes of answers the chunks are 65536, 65536 and 18928. A chunk that kcp does not
  // queue closes the session, since the peer could not make sense of a stream with a hole.
  for (std::size_t at = 0; at < session.answers.size(); at += kKcpChunk) {
    const std::size_t n = std::min(kKcpChunk, session.answers.size() - at);
    if (session.kcp->Send(std::span<const std::uint8_t>(session.answers.data() + at, n)) !=
        platform::Kcp::SendResult::Queued)
      return CloseSession(it, "over " + std::to_string(options_.kcpSendQueueBytes) +
                                  " bytes of answers unacknowledged: the peer does not read");
  }
  session.answers.clear();
  // Clearing or erasing keeps a vector's capacity. Swapping with an empty one gives it back, so
  // one large message does not weigh on a session for its whole life.
  if (session.stream.capacity() > 4096 && session.stream.empty()) std::vector<std::uint8_t>().swap(session.stream);
  if (session.answers.capacity() > kKcpChunk) std::vector<std::uint8_t>().swap(session.answers);
}

void GameServer::CloseSession(std::map<asio::ip::udp::endpoint, KcpSession>::iterator it, const std::string& why) {
  // Copied first, because the key goes away with the entry. Erasing from a std::map leaves other
  // iterators valid, which the loops in Tick and Sweep count on.
  const std::string name = Name(it->first);
  sessions_.erase(it);
  Log("kcp " + name + " session closed: " + why + " (" + std::to_string(sessions_.size()) + " open)");
}

void GameServer::Tick() {
  kcpTimer_.expires_after(std::chrono::milliseconds(10));
  kcpTimer_.async_wait([this](const asio::error_code& ec) {
    if (ec || stopping_) return;
    const std::uint32_t now = NowMs();
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      // Taken before the session can be closed, as that would invalidate it.
      auto next = std::next(it);
      it->second.kcp->Update(now);
      if (it->second.kcp->DeadLink()) CloseSession(it, "dead link: the peer acknowledges nothing");
      it = next;
    }
    Tick();
  });
}

// --- timeouts ---

void GameServer::Sweep() {
  const auto shortest = std::min(options_.idleTimeout, options_.handshakeTimeout);
  // A quarter of the shorter timeout, kept within 10 ms to 1 s: timeouts of 60 s and 2 s give a
  // sweep every 500 ms. An expiry is noticed up to about one period late.
  const auto period = std::clamp<std::chrono::milliseconds>(shortest / 4, std::chrono::milliseconds(10),
                                                            std::chrono::milliseconds(1000));
  sweepTimer_.expires_after(period);
  sweepTimer_.async_wait([this](const asio::error_code& ec) {
    if (ec || stopping_) return;
    const auto now = Clock::now();
    // Forget removes entries from connections_, so the expired ones are gathered first and closed
    // after the loop. The shared pointers keep each one alive through its Close.
    std::vector<std::pair<std::shared_ptr<TcpConnection>, std::string>> expired;
    for (const auto& [id, connection] : connections_) {
      // Until its first whole message a connection is held to the handshake timeout as well as the
      // idle one; afterwards only silence counts.
      if (!connection->greeted() && now - connection->openedAt() > options_.handshakeTimeout)
        expired.emplace_back(connection, "no whole message within the handshake timeout of " +
                                             std::to_string(options_.handshakeTimeout.count()) + " ms");
      else if (now - connection->lastHeard() > options_.idleTimeout)
        expired.emplace_back(connection, "idle for the timeout of " + std::to_string(options_.idleTimeout.count()) + " ms");
    }
    for (auto& [connection, why] : expired) connection->Close(why);
    // After a wave of connections has gone, the memory they held goes back to the system, so that
    // a server that had many clients once does not keep their size for ever.
    if (peakSinceTrim_ >= kTrimAfterWave && connections_.size() + sessions_.size() < peakSinceTrim_ / 4) {
      // With a peak of 400 this runs once fewer than 100 remain. Resetting the peak keeps later
      // sweeps from trimming again until a new wave has built up.
      malloc_trim(0);
      peakSinceTrim_ = 0;
    }
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      auto next = std::next(it);
      if (now - it->second.lastHeard > options_.idleTimeout)
        CloseSession(it, "idle for the timeout of " + std::to_string(options_.idleTimeout.count()) + " ms");
      it = next;
    }
    Sweep();
  });
}

void GameServer::Shutdown() {
  if (stopping_) return;
  // Set before anything is closed, so that handlers already queued return without touching sockets
  // or arming new waits.
  stopping_ = true;
  const std::size_t tcp = connections_.size();
  const std::size_t kcp = sessions_.size();
  asio::error_code ignored;
  acceptor_.close(ignored);
  kcpTimer_.cancel();
  sweepTimer_.cancel();
  acceptPause_.cancel();
  // A copy, because closing a connection can take it out of the map being walked.
  std::vector<std::shared_ptr<TcpConnection>> open;
  for (const auto& [id, connection] : connections_) open.push_back(connection);
  for (auto& connection : open) connection->FlushAndClose("the server is shutting down");
  const std::uint32_t now = NowMs();
  while (!sessions_.empty()) {
    // Queued answers get one last send, without waiting for acknowledgement. It goes through udp_,
    // which is why that socket is closed after the sessions.
    sessions_.begin()->second.kcp->Flush(now);
    CloseSession(sessions_.begin(), "the server is shutting down");
  }
  udp_.close(ignored);
  Log("shut down: closed " + std::to_string(tcp) + " tcp connections and " + std::to_string(kcp) + " kcp sessions");
}

}  // namespace toolsgameserver
