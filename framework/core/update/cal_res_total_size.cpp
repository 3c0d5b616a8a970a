/*
 * Turns a byte count into short text by truncating division: 2047 gives "1k" and exactly 1048576
 * gives "1024k".
 */
#include "framework/core/update/cal_res_total_size.h"

namespace framework {

std::string CalResTotalSize(int64_t bytes) {
  constexpr int64_t kKilo = 1024;
  constexpr int64_t kMega = 1024 * 1024;
  if (bytes <= kKilo) return std::to_string(bytes) + "B";
  if (bytes <= kMega) return std::to_string(bytes / kKilo) + "k";
  return std::to_string(bytes / kMega) + "M";
}

}  // namespace framework
