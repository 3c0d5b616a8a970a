#pragma once
// What the socket tests share: a network manager, a main-thread queue pumped by the test, a socket
// over them, the captured log, and a raw tcp peer that reads and writes exact bytes.

#include <sys/socket.h>
#include <sys/time.h>

#include <asio.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/socket/message_protocol_registry.h"
#include "framework/core/socket/receiver_transfer_center.h"
#include "framework/core/socket/socket_message.h"
#include "platform/main_thread_queue.h"
#include "platform/net/network_manager.h"
#include "tests/framework/console_capture.h"

namespace sockettest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Hex(std::string_view hex) {
  Bytes out;
  int nibble = -1;
  for (char c : hex) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (v < 0) continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(nibble << 4 | v));
      nibble = -1;
    }
  }
  return out;
}

// A tcp peer on 127.0.0.1 driven by the test: blocking reads with a timeout, exact writes.
class RawPeer {
 public:
  RawPeer() : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)), socket_(io_) {}
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
  void Accept() {
    acceptor_.accept(socket_);
    timeval tv{5, 0};
    setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  // Up to n bytes, fewer when the peer closed or nothing came for 5 s.
  Bytes Read(std::size_t n) {
    Bytes out(n);
    std::size_t got = 0;
    asio::error_code ec;
    while (got < n) {
      const std::size_t k = socket_.read_some(asio::buffer(out.data() + got, n - got), ec);
      if (ec || k == 0) break;
      got += k;
    }
    out.resize(got);
    return out;
  }
  void Write(const Bytes& bytes) { asio::write(socket_, asio::buffer(bytes)); }
  // True when the other end closed the connection (a read answers end of stream).
  bool ClosedByOther() {
    std::uint8_t b;
    asio::error_code ec;
    socket_.read_some(asio::buffer(&b, 1), ec);
    return ec == asio::error::eof || ec == asio::error::connection_reset;
  }

 private:
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  asio::ip::tcp::socket socket_;
};

class SocketFixture : public testing::Test {
 protected:
  void SetUp() override {
    framework::MessageProtocolRegistry::Instance().Reset();
    framework::ReceiverTransferCenter::hotfixProtocolCenter = nullptr;
    socket = std::make_unique<framework::SocketMessage>(&manager, &queue);
    socket->Init();
    socket->AddOnConnected([this](const platform::NetChannelPtr&) { ++connected; });
    socket->AddOnDisconnect([this](const platform::NetChannelPtr&) { ++disconnected; });
    socket->AddOnError([this](const platform::NetChannelPtr&, const platform::NetError& e) { errors.push_back(e.ToString()); });
    socket->AddOnSent([this](const platform::NetChannelPtr&, std::size_t bytes) { sentBytes += bytes; });
  }
  void TearDown() override {
    socket.reset();
    framework::MessageProtocolRegistry::Instance().Reset();
    framework::ReceiverTransferCenter::hotfixProtocolCenter = nullptr;
  }

  // Drains the main-thread queue until `done` holds or the timeout passes.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      queue.Drain();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    queue.Drain();
    return done();
  }
  // Pumps for a while whatever happens (to see that nothing more arrives).
  void PumpFor(std::chrono::milliseconds time) {
    PumpUntil([] { return false; }, time);
  }
  bool Logged(std::string_view text) const {
    for (const auto& line : console.lines())
      if (line.text.find(text) != std::string::npos) return true;
    return false;
  }

  frameworktest::ConsoleCapture console;
  platform::MainThreadQueue queue;
  platform::NetworkManager manager;
  std::unique_ptr<framework::SocketMessage> socket;
  int connected = 0;
  int disconnected = 0;
  std::vector<std::string> errors;
  std::size_t sentBytes = 0;
};

}  // namespace sockettest
