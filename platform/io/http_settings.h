#pragma once
// Connections, timeouts and caps of an HTTP client: the settings file's section "http" over the
// defaults below.
//
// "http": "connections" (transfers at once, 1…16), "connectTimeoutMs", "minBytesPerSecond" and
// "minRateWindowSeconds" (a transfer that receives less than minBytesPerSecond × the window
// within any window fails), "deadlineSeconds" and "deadlineBytesPerSecond" (a transfer of a file
// whose size the caller knows fails once it has run deadlineSeconds + size /
// deadlineBytesPerSecond), "maxTextBytes".

#include <cstdint>
#include <string>

namespace platform {

class SettingsFile;

struct HttpSettings {
  // Transfers that run at once, each on a kept-alive connection of its own.
  int connections = 6;
  long connectTimeoutMs = 5000;
  // Slow retrieval: what every transfer must receive per window, counted from its start.
  uint64_t minBytesPerSecond = 1024;
  double minRateWindowSeconds = 10.0;
  // The deadline of a transfer of known size: a fixed allowance plus the size at this rate.
  double deadlineSeconds = 30.0;
  uint64_t deadlineBytesPerSecond = 32 * 1024;
  // A text body longer than this fails.
  uint64_t maxTextBytes = 4ull * 1024 * 1024;

  // Seconds a transfer of `expectedBytes` may take; 0 (no deadline) when the size is unknown.
  double DeadlineFor(uint64_t expectedBytes) const;

  // False, with `error` naming the setting, for an unknown key or a bad value; `out` then keeps
  // what it held.
  static bool Read(const SettingsFile& file, HttpSettings& out, std::string& error);
};

}  // namespace platform
