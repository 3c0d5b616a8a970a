/*
 * Reads and prints channel addresses. Parse peels off the scheme, splits the rest at its last
 * colon and checks host and port, giving up at the first part that does not fit; ToString puts
 * back the brackets that Parse took from an IPv6 host.
 */
#include "platform/net/net_address.h"

#include <charconv>

namespace platform {

std::optional<NetAddress> NetAddress::Parse(std::string_view text) {
  NetAddress address;
  if (text.starts_with("tcp://")) {
    address.protocol = NetProtocol::Tcp;
  } else if (text.starts_with("kcp://")) {
    address.protocol = NetProtocol::Kcp;
  } else {
    return std::nullopt;
  }
  // Both schemes are six characters long, so one cut serves either.
  text.remove_prefix(6);
  // Searching from the end keeps IPv6 colons in the host: "[::1]:5000" splits into "[::1]" and
  // "5000".
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return std::nullopt;
  }
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // The whole port must be digits: "80x" stops early and is refused, an empty port fails to
  // convert, and 70000 converts but is out of range.
  if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) return std::nullopt;
  address.host = std::string(host);
  address.port = static_cast<std::uint16_t>(value);
  return address;
}

std::string NetAddress::ToString() const {
  const bool v6 = host.find(':') != std::string::npos;
  return std::string(protocol == NetProtocol::Tcp ? "tcp://" : "kcp://") + (v6 ? "[" + host + "]" : host) + ":" +
         std::to_string(port);
}

}  // namespace platform
