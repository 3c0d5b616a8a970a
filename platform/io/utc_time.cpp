/*
 * Converts between the fixed text form and time_t; Parse relies on Format to confirm that its
 * result is exact.
 */
#include "platform/io/utc_time.h"

namespace platform {

std::optional<std::time_t> UtcTime::Parse(std::string_view t) {
  static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
  if (t.size() != kShape.size()) return std::nullopt;
  for (size_t i = 0; i < kShape.size(); ++i)
    if (kShape[i] == 'd' ? (t[i] < '0' || t[i] > '9') : t[i] != kShape[i]) return std::nullopt;
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (t[i] - '0');
    return v;
  };
  std::tm tm{};
  tm.tm_year = num(0, 4) - 1900;
  tm.tm_mon = num(5, 2) - 1;
  tm.tm_mday = num(8, 2);
  tm.tm_hour = num(11, 2);
  tm.tm_min = num(14, 2);
  tm.tm_sec = num(17, 2);
  if (tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59)
    return std::nullopt;
  const std::time_t at = timegm(&tm);
  // timegm normalizes impossible dates instead of refusing them: "2023-02-30" becomes 2 March and
  // formats differently, so it is rejected. Month "00" is caught here too, as is timegm's error
  // value -1, which matches only the text for 1969-12-31T23:59:59Z.
  if (Format(at) != t) return std::nullopt;
  return at;
}

std::string UtcTime::Format(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof(buf), "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace platform
