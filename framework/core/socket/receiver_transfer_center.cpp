#include "framework/core/socket/receiver_transfer_center.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <string>

#include "framework/core/log/log.h"

namespace framework {

ReceiverTransferCenter::HotfixProtocolEntry ReceiverTransferCenter::hotfixProtocolCenter;

ReceiverTransferCenter::ReceiverTransferCenter(MessageProtocolRegistry& registry) : registry_(registry) {}

void ReceiverTransferCenter::SetHotFix(std::span<const std::int32_t> ids) {
  // An empty list changes nothing: the ids set earlier stay in force.
  if (ids.empty()) return;
  hotfixProtocolMessages.assign(ids.begin(), ids.end());
}

void ReceiverTransferCenter::Receiver(BinaryReader* reader) {
  if (!messageReader.BeginRead(reader)) return;
  // Declared outside the try so the catch blocks can log it; it stays 0 when the head cannot be
  // read.
  std::int32_t id = 0;
  try {
    messageReader.ReadShort();  // head tag, not verified
    messageReader.ReadShort();  // size, not verified: the packer checked the frame
    id = messageReader.ReadInt();
    // -INT32_MIN has no protocol number; no handler can have it.
    const std::int32_t protocol = id == INT32_MIN ? 0 : -id;
    // The list is matched against the id as sent, while the entry gets its negation: id -1001 is
    // protocol 1001.
    if (std::find(hotfixProtocolMessages.begin(), hotfixProtocolMessages.end(), id) != hotfixProtocolMessages.end()) {
      Log::Debug("热更逻辑处理协议 = " + std::to_string(id));
      if (hotfixProtocolCenter) hotfixProtocolCenter(protocol, messageReader);
      return;
    }
    if (auto parser = id == INT32_MIN ? nullptr : GetMessageProtocol(protocol)) {
      parser->Parse(messageReader);
    } else {
      Log::Error("没有定义接口 = " + std::to_string(id));
    }
  } catch (const MessageReadError& error) {
    Log::Error("消息读取越界，已丢弃 = " + std::to_string(id) + " : " + error.what());
  } catch (const std::exception& exception) {
    Log::Error("消息处理异常，已丢弃 = " + std::to_string(id) + " : " + Log::DescribeException(exception));
  }
}

std::shared_ptr<IMessageProtocol> ReceiverTransferCenter::GetMessageProtocol(std::int32_t n) {
  // Parsers made from factories that have since changed (a module unloaded or rolled back) are
  // made again from the factories of now.
  if (registry_.generation() != parsersGeneration_) {
    protocolS2CDict.clear();
    parsersGeneration_ = registry_.generation();
  }
  if (auto it = protocolS2CDict.find(n); it != protocolS2CDict.end()) return it->second;
  auto parser = registry_.Create("ETModel.S2C.Protocol_Parse_" + std::to_string(n));
  if (!parser) return nullptr;
  protocolS2CDict.emplace(n, parser);
  return parser;
}

}  // namespace framework
