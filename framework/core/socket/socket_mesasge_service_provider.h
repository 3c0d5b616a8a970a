#pragma once
// SocketMesasgeServiceProvider: makes the socket messaging service for the service container; the
// instance it hands out has had Init().

#include <functional>
#include <memory>

#include "framework/core/socket/i_socket_message.h"
#include "framework/core/socket/message_protocol_registry.h"
#include "platform/main_thread_queue.h"
#include "platform/net/network_manager.h"

namespace framework {

class SocketMesasgeServiceProvider {
 public:
  using Factory = std::function<std::shared_ptr<ISocketMessage>()>;

  // The service container's factory: each call makes an initialised socket over the given manager
  // and main-thread queue, which must outlive it.
  static Factory Register(platform::NetworkManager* networkManager, platform::MainThreadQueue* mainThread,
                          MessageProtocolRegistry& registry = MessageProtocolRegistry::Instance());
  static std::shared_ptr<ISocketMessage> Create(platform::NetworkManager* networkManager,
                                                platform::MainThreadQueue* mainThread,
                                                MessageProtocolRegistry& registry = MessageProtocolRegistry::Instance());
};

}  // namespace framework
