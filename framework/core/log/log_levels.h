/*
 * Severity levels numbered from 0, the most severe, to 7, with a compile-time lookup of their
 * printed names.
 */
#pragma once

#include <string_view>

namespace framework {

enum class LogLevels {
  Emergency = 0,
  Alert = 1,
  Critical = 2,
  Error = 3,
  Warning = 4,
  Notice = 5,
  Info = 6,
  Debug = 7,
};

// The enumeration name, as it appears in a log line's prefix.
constexpr std::string_view LogLevelName(LogLevels level) {
  switch (level) {
    case LogLevels::Emergency: return "Emergency";
    case LogLevels::Alert: return "Alert";
    case LogLevels::Critical: return "Critical";
    case LogLevels::Error: return "Error";
    case LogLevels::Warning: return "Warning";
    case LogLevels::Notice: return "Notice";
    case LogLevels::Info: return "Info";
    case LogLevels::Debug: return "Debug";
  }
  // Reached only by a number cast to LogLevels that matches no enumerator, such as 8.
  return "Unknown";
}

}  // namespace framework
