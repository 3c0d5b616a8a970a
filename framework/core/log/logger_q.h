#pragma once
// LoggerQ: the level-aware core of the framework logger. Every line is "[" + level name + "] ==> " +
// message, written to the console's error channel for Error and to the normal channel otherwise.
// No file sink, no threshold. Holds no state that changes after start, so any thread may call it.

#include <cstdint>
#include <typeinfo>
#include <unordered_map>

#include "framework/core/log/log_levels.h"
#include "framework/core/log/log_text.h"

namespace framework {

class LoggerQ {
 public:
  LoggerQ() = delete;

  // The logger's own type descriptor; not otherwise used.
  static const std::type_info& STATIC_LOGGER;

  // Nothing for a none message, nor for Emergency in the Make environment.
  static void LogMessage(LogLevels level, LogText message);
  static void Debug(LogText message) { LogMessage(LogLevels::Debug, message); }
  static void Info(LogText message) { LogMessage(LogLevels::Info, message); }
  static void Warr(LogText message) { LogMessage(LogLevels::Warning, message); }
  static void Error(LogText message) { LogMessage(LogLevels::Error, message); }

  // Message code → whether socket messages of that code are logged. Empty, and never filled.
  static const std::unordered_map<std::int32_t, bool>& netLogMessageFilter();
  // The filter's value for the code; false when absent (so false for every code).
  static bool IsLogByMessageCode(std::int32_t code);
  // Does nothing: the filter is not configured at run time.
  static void LoadNetMessageConfig() {}
};

}  // namespace framework
