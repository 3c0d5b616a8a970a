#pragma once
// GameServer: serves GameProtocol over tcp and over kcp (raw kcp segments on udp, one conversation
// id agreed by configuration) on one I/O context, as a small real server: no client can hold up
// another (non-blocking writes, a bound on what each may leave unread), connections and kcp
// sessions are capped and time out, running out of descriptors pauses accepting instead of
// spinning, and every connection event is one log line on standard error.

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/kcp.h"
#include "tools/game_server/game_server_options.h"

namespace toolsgameserver {

class TcpConnection;

class GameServer {
 public:
  GameServer(asio::io_context& io, GameServerOptions options);
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  std::uint16_t tcpPort() const { return tcpPort_; }
  std::uint16_t kcpPort() const { return kcpPort_; }
  // Stops accepting, writes what each client is owed without waiting, closes every connection and
  // session and cancels the timers, so that the I/O context runs out of work.
  void Shutdown();

  std::size_t tcpConnections() const { return connections_.size(); }
  std::size_t kcpSessions() const { return sessions_.size(); }

  // For the connections.
  const GameServerOptions& options() const { return options_; }
  std::span<std::uint8_t> readBuffer() { return readBuffer_; }
  void Log(const std::string& text) const;
  void Forget(TcpConnection& connection, const std::string& why);

 private:
  struct KcpSession {
    std::unique_ptr<platform::Kcp> kcp;
    std::vector<std::uint8_t> stream;
    std::vector<std::uint8_t> answers;
    std::chrono::steady_clock::time_point lastHeard;
    bool touched = false;
  };
  using Clock = std::chrono::steady_clock;

  void WaitAcceptable();
  void AcceptAll();
  void PauseAccepting();
  void WaitDatagrams();
  void ReceiveAll();
  void Receive(std::size_t bytes, const asio::ip::udp::endpoint& from);
  void CloseSession(std::map<asio::ip::udp::endpoint, KcpSession>::iterator it, const std::string& why);
  void Tick();
  void Sweep();
  static std::string Name(const asio::ip::udp::endpoint& peer);

  asio::io_context& io_;
  GameServerOptions options_;
  asio::ip::tcp::acceptor acceptor_;
  asio::ip::udp::socket udp_;
  std::uint16_t tcpPort_ = 0;
  std::uint16_t kcpPort_ = 0;
  asio::steady_timer kcpTimer_;
  asio::steady_timer sweepTimer_;
  asio::steady_timer acceptPause_;
  int spareDescriptor_ = -1;  // given up to accept and shed a client when descriptors run out
  bool stopping_ = false;
  std::uint64_t nextId_ = 1;
  std::unordered_map<std::uint64_t, std::shared_ptr<TcpConnection>> connections_;
  std::map<asio::ip::udp::endpoint, KcpSession> sessions_;
  Clock::time_point lastRefusedSessionLog_{};
  std::size_t refusedSessionDatagrams_ = 0;
  std::size_t peakSinceTrim_ = 0;  // most connections and sessions open at once since memory was last given back
  std::vector<std::uint8_t> readBuffer_;
  std::vector<std::uint8_t> datagram_;
};

}  // namespace toolsgameserver
