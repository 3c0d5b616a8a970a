/*
 * Reads the settings file's "http" section into HttpSettings and computes the deadline of a
 * transfer whose size is known. Read looks up the section, refuses unknown keys, range-checks each
 * value through ReadNumber, and assigns to the caller's struct only once every check has passed.
 */
#include "platform/io/http_settings.h"

#include <nlohmann/json.hpp>

#include "platform/settings_file.h"
#include "platform/settings_sections.h"

namespace platform {

namespace {

[[maybe_unused]] const bool kSectionsDeclared = SettingsSections::Declare({"http"});

// A number from `low` to `high` under `key`, when the section has it.
bool ReadNumber(const nlohmann::json& section, const char* key, double low, double high, double& into,
                std::string& error) {
  auto it = section.find(key);
  if (it == section.end()) return true;
  // The type test comes first because get<double>() throws on a JSON value that is not a number.
  // Both bounds are themselves accepted.
  if (!it->is_number() || it->get<double>() < low || it->get<double>() > high) {
    error = "http." + std::string(key) + " must be a number from " + nlohmann::json(low).dump() + " to " +
            nlohmann::json(high).dump() + ", not " + SettingsFile::Excerpt(*it);
    return false;
  }
  into = it->get<double>();
  return true;
}

}  // namespace

double HttpSettings::DeadlineFor(uint64_t expectedBytes) const {
  // A rate of 0 also means no deadline, which keeps the division below from dividing by zero. With
  // the defaults, 3276800 bytes get 30 + 3276800 / 32768 = 130 seconds.
  if (expectedBytes == 0 || deadlineBytesPerSecond == 0) return 0.0;
  return deadlineSeconds + static_cast<double>(expectedBytes) / static_cast<double>(deadlineBytesPerSecond);
}

bool HttpSettings::Read(const SettingsFile& file, HttpSettings& out, std::string& error) {
  const nlohmann::json* http = file.Section("http");
  if (!http) return true;
  if (!SettingsFile::OnlyKnownKeys(*http, "http",
                                   {"connections", "connectTimeoutMs", "minBytesPerSecond", "minRateWindowSeconds",
                                    "deadlineSeconds", "deadlineBytesPerSecond", "maxTextBytes"},
                                   error))
    return false;
  // Working copies start from what `out` holds, so an absent key keeps its value and a failure
  // part-way leaves `out` untouched.
  double connections = out.connections, connect = static_cast<double>(out.connectTimeoutMs);
  double minRate = static_cast<double>(out.minBytesPerSecond), window = out.minRateWindowSeconds;
  double deadline = out.deadlineSeconds, deadlineRate = static_cast<double>(out.deadlineBytesPerSecond);
  double maxText = static_cast<double>(out.maxTextBytes);
  if (!ReadNumber(*http, "connections", 1, 16, connections, error) ||
      !ReadNumber(*http, "connectTimeoutMs", 1, 600000, connect, error) ||
      !ReadNumber(*http, "minBytesPerSecond", 0, 1e9, minRate, error) ||
      !ReadNumber(*http, "minRateWindowSeconds", 0.1, 3600, window, error) ||
      !ReadNumber(*http, "deadlineSeconds", 0.1, 86400, deadline, error) ||
      !ReadNumber(*http, "deadlineBytesPerSecond", 0, 1e12, deadlineRate, error) ||
      !ReadNumber(*http, "maxTextBytes", 1, 1ull << 32, maxText, error))
    return false;
  // A fraction such as 2.5 is refused here, while 2.0 passes. The other integer settings lose
  // theirs in the casts below: 1500.7 becomes 1500.
  if (connections != static_cast<int>(connections)) {
    error = "http.connections must be a whole number";
    return false;
  }
  out.connections = static_cast<int>(connections);
  out.connectTimeoutMs = static_cast<long>(connect);
  out.minBytesPerSecond = static_cast<uint64_t>(minRate);
  out.minRateWindowSeconds = window;
  out.deadlineSeconds = deadline;
  out.deadlineBytesPerSecond = static_cast<uint64_t>(deadlineRate);
  out.maxTextBytes = static_cast<uint64_t>(maxText);
  return true;
}

}  // namespace platform
