#pragma once
// Times of the update road's records: "YYYY-MM-DDTHH:MM:SSZ" (UTC), a fixed-width form whose
// texts order as the times do.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class UtcTime {
 public:
  // Seconds since the epoch; none for any other text (also for a day past its month's end).
  static std::optional<std::time_t> Parse(std::string_view text);
  static std::string Format(std::time_t t);
};

}  // namespace platform
