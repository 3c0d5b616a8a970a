#pragma once
// GameServerOptions: what an operator sets on zeph-game-server (each has a command-line option).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace toolsgameserver {

struct GameServerOptions {
  std::string host = "127.0.0.1";
  std::uint16_t tcpPort = 0;  // 0: any free port
  std::uint16_t kcpPort = 0;
  std::uint32_t kcpConv = 1;
  bool logEvents = true;  // a line on standard error per connection event
  bool verbose = false;   // also log every message the protocol drops

  std::size_t maxConnections = 10000;      // tcp clients at once; one more is accepted and closed at once
  std::size_t maxOutputBytes = 1u << 20;   // answers a tcp client may leave unread before it is closed
  std::size_t maxKcpSessions = 10000;      // kcp peers at once; datagrams of one more are dropped
  std::size_t kcpSendQueueBytes = 4u << 20;  // answers a kcp peer may leave unacknowledged before it is closed
  // A tcp client or kcp peer that sends nothing for this long is closed.
  std::chrono::milliseconds idleTimeout{60000};
  // A tcp client whose first whole message has not come within this is closed.
  std::chrono::milliseconds handshakeTimeout{10000};
};

}  // namespace toolsgameserver
