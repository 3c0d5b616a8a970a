#pragma once
// NetContext: what the manager and its channels share: the I/O context run by the network thread,
// the events and the options. Channels hold it, so it outlives the manager while they exist.

#include <asio.hpp>

#include <atomic>

#include "platform/net/net_events.h"
#include "platform/net/network_options.h"

namespace platform {

struct NetContext {
  explicit NetContext(NetworkOptions opts) : options(opts) {}
  asio::io_context io;
  NetEvents events;
  NetworkOptions options;
  // Set when the manager shuts down: channels raise no more events.
  std::atomic<bool> quiet{false};
};

}  // namespace platform
