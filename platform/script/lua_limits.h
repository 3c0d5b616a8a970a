#pragma once

#include <cstdint>

namespace platform {

// What one interpreter domain may spend. The instruction budget holds for each call from the host
// (nested calls made by the module through the host share the outermost call's budget); the memory
// cap holds for everything the domain allocates while module code runs.
struct LuaLimits {
  uint64_t instructionBudget = 10'000'000;
  uint64_t memoryLimitBytes = 64ull * 1024 * 1024;
};

}  // namespace platform
