// A native game-logic module for the loader's tests: counts its entry calls, takes the socket it
// is given (its message id -1201 goes to its receive entry) and answers probes.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "framework/core/object_ref.h"
#include "framework/core/socket/i_message_reader.h"
#include "framework/core/socket/i_socket_message.h"

namespace {
int g_starts = 0;
std::pair<std::int32_t, std::int32_t> g_received;    // (protocol number, first field) of the last message
std::weak_ptr<framework::ISocketMessage> g_socket;  // the framework's: it may go before the library
}  // namespace

extern "C" {

void ETHotfix_HotfixInit_Start(const framework::ObjectRef*, int) { ++g_starts; }

// Writes the number of entry calls into its int argument.
void ETHotfix_Probe_Starts(const framework::ObjectRef* args, int count) {
  if (count > 0)
    if (int* out = args[0].As<int>()) *out = g_starts;
}

// Writes (protocol number, first field) of the last message received into its pair argument.
void ETHotfix_Probe_Received(const framework::ObjectRef* args, int count) {
  if (count > 0)
    if (auto* out = args[0].As<std::pair<std::int32_t, std::int32_t>>()) *out = g_received;
}

// Writes the socket the module was given into its argument.
void ETHotfix_Probe_Socket(const framework::ObjectRef* args, int count) {
  if (count > 0)
    if (auto* out = args[0].As<std::shared_ptr<framework::ISocketMessage>>()) *out = g_socket.lock();
}

// A text argument is answered in place; a message comes as (protocol number, reader).
void ETHotfix_HotfixProtocolTransferCenter_Receiver(const framework::ObjectRef* args, int count) {
  if (count > 0)
    if (std::string* text = args[0].As<std::string>()) text->append(" received");
  if (count > 1) {
    const auto* protocol = args[0].As<std::int32_t>();
    auto* reader = args[1].As<framework::IMessageReader>();
    if (protocol && reader) g_received = {*protocol, reader->ReadInt()};
  }
}

void ETHotfix_HotfixProtocolTransferCenter_SetSocket(const framework::ObjectRef* args, int count) {
  if (count < 1) return;
  auto socket = args[0].Share<framework::ISocketMessage>();
  if (!socket) return;
  g_socket = socket;
  const std::int32_t ids[] = {-1201};
  socket->SetHotFix(ids);
}

const char* const* zeph_module_types() {
  static const char* const types[] = {"ETHotfix.HotfixInit", "ETHotfix.HotfixProtocolTransferCenter", "ETHotfix.Probe",
                                      nullptr};
  return types;
}
}
