#include "framework/core/socket/message_reader.h"

#include "framework/core/log/log.h"

namespace framework {

bool MessageReader::BeginRead(BinaryReader* reader) {
  binaryReader = reader ? reader : &noStream_;
  if (!reader) {
    Log::Error(" 读取流为空，无法解析 ");
    return false;
  }
  return true;
}

}  // namespace framework
