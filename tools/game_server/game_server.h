#pragma once
// GameServer: serves GameProtocol over tcp and over kcp (raw kcp segments on udp, one conversation
// id agreed by configuration) on one I/O context.

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/kcp.h"

namespace toolsgameserver {

struct GameServerOptions {
  std::string host = "127.0.0.1";
  std::uint16_t tcpPort = 0;  // 0: any free port
  std::uint16_t kcpPort = 0;
  std::uint32_t kcpConv = 1;
  bool verbose = false;
};

class GameServer {
 public:
  GameServer(asio::io_context& io, GameServerOptions options);
  std::uint16_t tcpPort() const { return acceptor_.local_endpoint().port(); }
  std::uint16_t kcpPort() const { return udp_.local_endpoint().port(); }

 private:
  struct KcpSession {
    std::unique_ptr<platform::Kcp> kcp;
    std::vector<std::uint8_t> stream;
    std::chrono::steady_clock::time_point lastSeen;
  };

  void Accept();
  void ServeTcp(std::shared_ptr<asio::ip::tcp::socket> socket);
  void ReceiveUdp();
  void Tick();
  void Log(const std::string& text) const;

  asio::io_context& io_;
  GameServerOptions options_;
  asio::ip::tcp::acceptor acceptor_;
  asio::ip::udp::socket udp_;
  asio::steady_timer timer_;
  asio::ip::udp::endpoint from_;
  std::vector<std::uint8_t> datagram_;
  std::map<asio::ip::udp::endpoint, KcpSession> sessions_;
};

}  // namespace toolsgameserver
