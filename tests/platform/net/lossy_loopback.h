#pragma once
// A loopback of its own for a test: RunInOwnNetNamespace runs the body on a new thread that has its
// own network namespace (loopback up), so the machine's network is never touched; inside it,
// DropOnPort makes nftables drop a share of the packets to and from one port. Threads and processes
// started by the body inherit the namespace. Header-only (tests and benchmarks).

#include <sched.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "tests/platform/net/child_process.h"

namespace nettest {

// Empty when the body ran; else why it could not (not permitted, no `ip`).
inline std::string RunInOwnNetNamespace(const std::function<void()>& body) {
  const std::string ip = FindProgram("ip");
  if (ip.empty()) return "the ip tool (iproute2) is not installed";
  std::string reason;
  std::thread thread([&] {
    if (unshare(CLONE_NEWNET) != 0) {
      reason = "cannot make a network namespace (needs root or CAP_SYS_ADMIN)";
      return;
    }
    if (RunQuietly({ip, "link", "set", "lo", "up"}) != 0) {
      reason = "cannot bring up the namespace's loopback";
      return;
    }
    body();
  });
  thread.join();
  return reason;
}

// Call inside RunInOwnNetNamespace. Drops `percent` % of the udp and tcp packets whose source or
// destination port is `port`. False (with the reason) when nftables is missing or refused.
inline bool DropOnPort(std::uint16_t port, int percent, std::string* reason) {
  const std::string nft = FindProgram("nft");
  if (nft.empty()) {
    *reason = "nftables (nft) is not installed";
    return false;
  }
  const std::string p = std::to_string(port);
  const std::string share = std::to_string(percent);
  const std::vector<std::vector<std::string>> commands = {
      {nft, "add", "table", "inet", "zephloss"},
      {nft, "add", "chain", "inet", "zephloss", "in", "{ type filter hook input priority 0; policy accept; }"},
  };
  for (const auto& command : commands)
    if (RunQuietly(command) != 0) {
      *reason = "nft refused to make the table";
      return false;
    }
  for (const char* proto : {"udp", "tcp"})
    for (const char* dir : {"dport", "sport"})
      if (RunQuietly({nft, "add", "rule", "inet", "zephloss", "in", proto, dir, p, "numgen", "random", "mod", "100",
                      "<", share, "counter", "drop"}) != 0) {
        *reason = "nft refused a drop rule";
        return false;
      }
  return true;
}

// Call inside RunInOwnNetNamespace after DropOnPort: how many packets the drop rules took.
inline long DroppedPackets() {
  ChildProcess nft;
  if (!nft.Start({FindProgram("nft"), "list", "table", "inet", "zephloss"})) return -1;
  long total = 0;
  while (auto line = nft.ReadLine(std::chrono::seconds(10))) {
    const auto at = line->find("counter packets ");
    if (at != std::string::npos) total += std::stol(line->substr(at + 16));
  }
  nft.Wait();
  return total;
}

}  // namespace nettest
