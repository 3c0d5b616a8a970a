#pragma once
// NetAddress: "tcp://host:port" or "kcp://host:port".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class NetProtocol { Tcp, Kcp };

struct NetAddress {
  NetProtocol protocol = NetProtocol::Tcp;
  std::string host;
  std::uint16_t port = 0;

  // None for another scheme, an empty host, or a port outside 1..65535. An IPv6 host is written in
  // brackets: "tcp://[::1]:5000".
  static std::optional<NetAddress> Parse(std::string_view text);
  std::string ToString() const;
};

}  // namespace platform
