#pragma once

#include <cstdint>
#include <string>

namespace framework {

// Whether the socket messages of one code are logged. Edited configuration; not read at run time.
struct LogNetMessageItem {
  std::int32_t MessageCode = 0;
  std::string MessageName;
  bool IsLog = false;
};

}  // namespace framework
