#pragma once

#include <cstdint>

namespace framework {

// What one statement of a game-database connection may spend.
struct SqliteLimits {
  uint64_t maxSteps = 500'000'000;                 // virtual-machine steps of one statement
  uint64_t maxResultBytes = 64ull * 1024 * 1024;  // cells of one query's result, in memory
  uint64_t busyTimeoutMs = 5000;                  // wait for a writer's lock before "database is locked"
};

}  // namespace framework
