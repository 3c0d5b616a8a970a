#pragma once
// NetError: what went wrong on a channel, as the channel's events report it.

#include <string>
#include <system_error>

namespace platform {

struct NetError {
  std::error_code code;  // empty for faults of the stream itself (a broken frame)
  std::string message;

  std::string ToString() const { return code ? message + " (" + code.message() + ")" : message; }
};

}  // namespace platform
