#pragma once
// ReceiverTransferCenter: reads the head of each received message (tag, size, id) and hands it on:
// ids the module handles go to its receive entry with the protocol number -id; the others go to the
// parser of protocol -id, made once from the registry and kept while the registry's factories stay
// as they were. A message whose fields run past its
// end, or whose handler throws, is logged and dropped. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/core/socket/i_message_protocol.h"
#include "framework/core/socket/i_receiver_transfer_center.h"
#include "framework/core/socket/message_protocol_registry.h"
#include "framework/core/socket/message_reader.h"

namespace framework {

class ReceiverTransferCenter final : public IReceiverTransferCenter {
 public:
  // The module's receive entry: (protocol number, reader positioned at the first field).
  using HotfixProtocolEntry = std::function<void(std::int32_t protocolNumber, IMessageReader& reader)>;

  explicit ReceiverTransferCenter(MessageProtocolRegistry& registry = MessageProtocolRegistry::Instance());

  void SetHotFix(std::span<const std::int32_t> ids) override;
  void Receiver(BinaryReader* reader) override;

  // The parser of protocol n, or none: from the cache, else made from the class
  // "ETModel.S2C.Protocol_Parse_{n}" and cached.
  std::shared_ptr<IMessageProtocol> GetMessageProtocol(std::int32_t n);

  const std::vector<std::int32_t>& HotfixProtocolMessages() const { return hotfixProtocolMessages; }

  // Set by the module loader when the module is loaded natively; empty otherwise.
  static HotfixProtocolEntry hotfixProtocolCenter;

 private:
  MessageProtocolRegistry& registry_;
  std::vector<std::int32_t> hotfixProtocolMessages;
  MessageReader messageReader;
  std::unordered_map<std::int32_t, std::shared_ptr<IMessageProtocol>> protocolS2CDict;
  std::uint64_t parsersGeneration_ = 0;  // the registry's generation the parsers were made in
};

}  // namespace framework
