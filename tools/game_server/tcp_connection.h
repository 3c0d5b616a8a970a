#pragma once
// TcpConnection: one tcp client of the game server. Reads are drained into the server's one shared
// buffer when the socket is readable, so an idle client holds no buffer; the answers to everything
// read in one turn are gathered and written with one non-blocking write, and what the socket does
// not take waits for it to become writable. A client that leaves more than the output bound unread
// is closed, so it never holds up the others.

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace toolsgameserver {

class GameServer;

class TcpConnection : public std::enable_shared_from_this<TcpConnection> {
 public:
  using Clock = std::chrono::steady_clock;

  TcpConnection(GameServer& server, asio::ip::tcp::socket socket, std::uint64_t id);

  void Start();
  // Closes the socket once and tells the server why (its log line). Safe to call again.
  void Close(const std::string& why);
  // Writes what is pending without waiting (shutdown), then closes.
  void FlushAndClose(const std::string& why);

  std::uint64_t id() const { return id_; }
  const std::string& peer() const { return peer_; }
  bool greeted() const { return greeted_; }
  Clock::time_point openedAt() const { return openedAt_; }
  Clock::time_point lastHeard() const { return lastHeard_; }

 private:
  void WaitReadable();
  void OnReadable();
  void Flush();
  void WaitWritable();

  GameServer& server_;
  asio::ip::tcp::socket socket_;
  std::uint64_t id_;
  std::string peer_;
  Clock::time_point openedAt_;
  Clock::time_point lastHeard_;
  bool greeted_ = false;  // a whole message came
  bool closed_ = false;
  bool waitingWritable_ = false;
  std::vector<std::uint8_t> stream_;  // received bytes of a message not yet whole
  std::vector<std::uint8_t> output_;  // answers not yet taken by the socket, from outputAt_
  std::size_t outputAt_ = 0;
};

}  // namespace toolsgameserver
