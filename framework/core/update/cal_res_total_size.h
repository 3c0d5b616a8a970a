#pragma once

#include <cstdint>
#include <string>

namespace framework {

// A byte count as shown to the player, in whole units (integer division): up to 1024 in "B",
// up to 1048576 in "k", above in "M". 1024 → "1024B", 1025 → "1k", 1048577 → "1M".
std::string CalResTotalSize(int64_t bytes);

}  // namespace framework
