/*
 * Sockets from OpenConnections become per-connection records of bytes received and send time, and
 * a level-triggered epoll loop in RunEchoLoad leads each readable socket back to its record. Round
 * trips that finish after the warm-up are collected, then PercentileOf reduces them once the
 * sockets are closed. The figures come back with ok false when a connection cannot be opened, one
 * breaks, or nothing is answered in the measured time.
 */
#pragma once
// TcpEchoLoad: drives echo servers over many tcp connections from one thread (epoll): each
// connection sends one message, waits for its answer of the same length, and sends the next, for a
// given time. Gives the answers per second and the round trips' percentiles. Header-only.

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "tests/framework/socket/tcp_test_client.h"

namespace benchsupport {

struct EchoFigures {
  bool ok = false;
  double perSecond = 0;
  double p50Us = 0;
  double p99Us = 0;
  std::size_t connections = 0;
};

// Opens `count` connections to 127.0.0.1:port (blocking connects); -1 entries for failures.
inline std::vector<int> OpenConnections(std::uint16_t port, std::size_t count) {
  std::vector<int> fds;
  for (std::size_t i = 0; i < count; ++i) {
    sockettest::TcpTestClient client;
    fds.push_back(client.Connect(port) ? client.Release() : -1);
  }
  return fds;
}

// Sorts the caller's vector in place. The index is p times the size, rounded down: four values at
// p = 0.5 give index 2, the upper middle one. The clamp keeps p = 1 on the last value.
inline double PercentileOf(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Ping-pong of `message` on every connection for `duration` after `warmUp`.
inline EchoFigures RunEchoLoad(std::uint16_t port, std::size_t connections, const std::vector<std::uint8_t>& message,
                               std::chrono::milliseconds warmUp, std::chrono::milliseconds duration) {
  using Clock = std::chrono::steady_clock;
  EchoFigures figures;
  std::vector<int> fds = OpenConnections(port, connections);
  struct Conn {
    int fd;
    std::size_t got = 0;
    Clock::time_point sent;
  };
  std::vector<Conn> conns;
  for (int fd : fds)
    if (fd >= 0) conns.push_back(Conn{fd, 0, Clock::now()});
  figures.connections = conns.size();
  // All or nothing: fewer connections would be a lighter load than the one asked for, so the
  // opened ones are closed and ok stays false.
  if (conns.size() != connections) {
    for (auto& c : conns) ::close(c.fd);
    return figures;
  }
  const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  for (std::size_t i = 0; i < conns.size(); ++i) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    // The event carries the index into conns, which must not be reordered or shrunk from here on.
    ev.data.u64 = i;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, conns[i].fd, &ev);
  }
  std::vector<double> rtts;
  rtts.reserve(1 << 20);
  std::size_t answers = 0;
  const auto start = Clock::now();
  const auto measureFrom = start + warmUp;
  const auto end = measureFrom + duration;
  for (auto& c : conns) {
    c.sent = Clock::now();
    (void)!::send(c.fd, message.data(), message.size(), MSG_NOSIGNAL);
  }
  std::vector<epoll_event> events(256);
  std::vector<std::uint8_t> buffer(65536);
  bool broken = false;
  for (;;) {
    const auto now = Clock::now();
    if (now >= end || broken) break;
    // The 100 ms limit lets the loop check the end time even when no answer arrives.
    const int n = ::epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 100);
    for (int e = 0; e < n; ++e) {
      Conn& c = conns[events[e].data.u64];
      const ssize_t k = ::recv(c.fd, buffer.data(), buffer.size(), 0);
      if (k <= 0) {
        broken = true;
        break;
      }
      c.got += static_cast<std::size_t>(k);
      // An answer may come in pieces: 100 bytes read as 60 and 40 count once, when got reaches 100
      // and drops to 0.
      while (c.got >= message.size()) {
        c.got -= message.size();
        const auto at = Clock::now();
        if (at >= measureFrom) {
          ++answers;
          rtts.push_back(std::chrono::duration<double, std::micro>(at - c.sent).count());
        }
        if (c.got == 0) {
          c.sent = at;
          (void)!::send(c.fd, message.data(), message.size(), MSG_NOSIGNAL);
        }
      }
    }
  }
  ::close(epoll);
  for (auto& c : conns) ::close(c.fd);
  if (broken || answers == 0) return figures;
  figures.ok = true;
  figures.perSecond = static_cast<double>(answers) / std::chrono::duration<double>(duration).count();
  figures.p50Us = PercentileOf(rtts, 0.50);
  figures.p99Us = PercentileOf(rtts, 0.99);
  return figures;
}

}  // namespace benchsupport
