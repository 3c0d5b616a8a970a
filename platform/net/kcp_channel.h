#pragma once
// KcpChannel: a NetChannel over one kcp conversation on a udp socket. Raw kcp segments, no crypt or
// FEC header. kcp has no handshake: the channel counts as connected once its socket is bound and
// pointed at the server; a peer that never answers shows up as a dead link (error, then closed).

#include <asio.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/net/kcp.h"
#include "platform/net/net_channel.h"

namespace platform {

class KcpChannel final : public NetChannel {
 public:
  KcpChannel(std::string name, NetAddress address, std::unique_ptr<IPacker> packer,
             std::shared_ptr<NetContext> context);

  void Connect() override;
  void Send(std::vector<std::uint8_t> packet) override;

 private:
  std::shared_ptr<KcpChannel> Self() { return std::static_pointer_cast<KcpChannel>(shared_from_this()); }
  void Opened(const asio::ip::udp::endpoint& server);
  // Hands one packet to kcp; false, with an error raised, when kcp refused it (too long, or the
  // send queue is full because the peer does not read).
  bool Submit(const std::vector<std::uint8_t>& packet);
  void ReceiveNext();
  void Tick();
  void ReleaseTransport() override;

  asio::ip::udp::resolver resolver_;
  asio::ip::udp::socket socket_;
  asio::steady_timer timer_;
  std::optional<Kcp> kcp_;
  std::vector<std::vector<std::uint8_t>> waiting_;  // sent before the socket was open
  std::vector<std::uint8_t> datagram_;
};

}  // namespace platform
