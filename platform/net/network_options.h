#pragma once
// NetworkOptions: the settings of the network package. The kcp conversation id is agreed with the
// server by configuration: both ends must use the same value.

#include <cstddef>
#include <cstdint>

namespace platform {

struct NetworkOptions {
  std::uint32_t kcpConv = 1;
  std::uint32_t kcpIntervalMs = 10;   // flush period
  int kcpFastResend = 2;              // resend after this many skipping acks
  bool kcpNoDelay = true;
  bool kcpNoCongestion = true;
  std::uint32_t kcpSendWindow = 128;  // segments
  std::uint32_t kcpReceiveWindow = 128;
  std::uint32_t kcpMtu = 1400;
  std::size_t kcpSendQueueBytes = 4u << 20;  // bytes that may wait for a slow peer; past it a send is refused
  std::uint32_t kcpDeadLink = 30;     // timeouts of one segment without an ack before the link counts as dead
  std::uint32_t connectTimeoutMs = 10000;
};

}  // namespace platform
