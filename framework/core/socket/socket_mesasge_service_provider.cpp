/*
 * Builds the socket service and returns it behind ISocketMessage. Register binds the collaborators
 * into a factory, and each call of that factory goes through Create, so both routes give a
 * separate, fully initialised socket.
 */
#include "framework/core/socket/socket_mesasge_service_provider.h"

#include "framework/core/socket/socket_message.h"

namespace framework {

SocketMesasgeServiceProvider::Factory SocketMesasgeServiceProvider::Register(platform::NetworkManager* networkManager,
                                                                             platform::MainThreadQueue* mainThread,
                                                                             MessageProtocolRegistry& registry) {
  // The registry is captured by reference and the others as raw pointers, so the registry too must
  // live as long as the factory and its sockets.
  return [networkManager, mainThread, &registry] { return Create(networkManager, mainThread, registry); };
}

std::shared_ptr<ISocketMessage> SocketMesasgeServiceProvider::Create(platform::NetworkManager* networkManager,
                                                                     platform::MainThreadQueue* mainThread,
                                                                     MessageProtocolRegistry& registry) {
  auto socket = std::make_shared<SocketMessage>(networkManager, mainThread, registry);
  socket->Init();
  return socket;
}

}  // namespace framework
