/*
 * Owns the network thread and the I/O context it runs, and builds the channel that an address
 * calls for. Channels share the context, while the manager keeps only weak references to them,
 * enough to close the survivors on destruction. Shutdown goes in order: silence events, post the
 * closes, release the work guard, join.
 */
#include "platform/net/network_manager.h"

#include "platform/net/kcp_channel.h"
#include "platform/net/net_context.h"
#include "platform/net/tcp_channel.h"

namespace platform {

struct NetworkManager::WorkGuard : asio::executor_work_guard<asio::io_context::executor_type> {
  using executor_work_guard::executor_work_guard;
};

NetworkManager::NetworkManager(NetworkOptions options) : context_(std::make_shared<NetContext>(options)) {
  // Without the guard, run() would return as soon as no operation was pending, before the first
  // channel connects.
  work_ = std::make_shared<WorkGuard>(context_->io.get_executor());
  // The lambda holds its own reference to the context and never touches the manager.
  thread_ = std::thread([context = context_] {
    for (;;) {
      try {
        context->io.run();
        return;
      } catch (...) {
        // A subscriber threw on the network thread: the thread keeps serving the other channels.
      }
    }
  });
}

NetworkManager::~NetworkManager() {
  // Set before the closes are posted, so handlers that run in between raise nothing either.
  context_->quiet.store(true, std::memory_order_release);
  {
    std::lock_guard lock(mutex_);
    for (auto& weak : channels_)
      if (auto channel = weak.lock()) channel->CloseQuietly();
  }
  // The closes cancel every operation; the thread ends when the last completion has run.
  work_.reset();
  // A thread cannot join itself, so the manager must not be destroyed from an event handler.
  thread_.join();
}

NetChannelPtr NetworkManager::CreateChannel(std::string name, std::unique_ptr<IPacker> packer,
                                            std::string_view address) {
  if (!packer) return nullptr;
  const auto parsed = NetAddress::Parse(address);
  if (!parsed) return nullptr;
  NetChannelPtr channel;
  if (parsed->protocol == NetProtocol::Tcp)
    channel = std::make_shared<TcpChannel>(std::move(name), *parsed, std::move(packer), context_);
  else
    channel = std::make_shared<KcpChannel>(std::move(name), *parsed, std::move(packer), context_);
  std::lock_guard lock(mutex_);
  // Entries of destroyed channels are swept here, which keeps the list from growing as channels
  // come and go.
  std::erase_if(channels_, [](const auto& weak) { return weak.expired(); });
  channels_.push_back(channel);
  return channel;
}

NetEvents& NetworkManager::events() { return context_->events; }
const NetworkOptions& NetworkManager::options() const { return context_->options; }

}  // namespace platform
