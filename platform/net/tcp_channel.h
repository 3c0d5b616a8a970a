/*
 * Declares the tcp channel, whose queue, flags and buffer are worked on by handlers running on the
 * network thread.
 */
#pragma once
// TcpChannel: a NetChannel over one tcp connection.

#include <asio.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/net/net_channel.h"

namespace platform {

class TcpChannel final : public NetChannel {
 public:
  TcpChannel(std::string name, NetAddress address, std::unique_ptr<IPacker> packer,
             std::shared_ptr<NetContext> context);

  void Connect() override;
  void Send(std::vector<std::uint8_t> packet) override;

 private:
  // Handlers capture this pointer, so a pending operation keeps the channel alive; the channel
  // must already be owned by a shared_ptr.
  std::shared_ptr<TcpChannel> Self() { return std::static_pointer_cast<TcpChannel>(shared_from_this()); }
  void ReadNext();
  void WriteNext();
  void ReleaseTransport() override;

  asio::ip::tcp::resolver resolver_;
  asio::ip::tcp::socket socket_;
  asio::steady_timer connectTimer_;
  std::deque<std::vector<std::uint8_t>> writes_;
  bool writing_ = false;
  std::vector<std::uint8_t> readBuffer_;
};

}  // namespace platform
