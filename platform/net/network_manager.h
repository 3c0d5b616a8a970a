#pragma once
// NetworkManager: makes tcp and kcp channels and runs them on its one network thread. Its events
// (events()) are raised on that thread. Destroying the manager closes every channel it made without
// raising further events and joins the thread.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/net/net_channel.h"
#include "platform/net/net_events.h"
#include "platform/net/network_options.h"
#include "platform/net/packer.h"

namespace platform {

struct NetContext;

class NetworkManager {
 public:
  explicit NetworkManager(NetworkOptions options = {});
  ~NetworkManager();
  NetworkManager(const NetworkManager&) = delete;
  NetworkManager& operator=(const NetworkManager&) = delete;

  // A channel for "tcp://host:port" or "kcp://host:port", not yet connected; none for an address
  // that does not parse or a missing packer.
  NetChannelPtr CreateChannel(std::string name, std::unique_ptr<IPacker> packer, std::string_view address);

  NetEvents& events();
  const NetworkOptions& options() const;
  bool IsNetworkThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  struct WorkGuard;
  std::shared_ptr<NetContext> context_;
  std::shared_ptr<WorkGuard> work_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<NetChannel>> channels_;
  std::thread thread_;
};

}  // namespace platform
