#pragma once

#include <vector>

#include "framework/core/log/log_net_message_item.h"

namespace framework {

// The editable socket-message log configuration. Not read at run time.
struct LoggerQConfig {
  std::vector<LogNetMessageItem> SendMessageItemes;
  std::vector<LogNetMessageItem> ReceiverMesasgeItems;
};

}  // namespace framework
