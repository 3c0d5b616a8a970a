#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Thrown by a host function to raise an error in the module that called it. The host function's
// C++ frames unwind first; the error is raised in Lua only after that, so no destructor is skipped.
class LuaHostError : public std::runtime_error {
 public:
  explicit LuaHostError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace platform
