#pragma once
// Log: the logger used everywhere. Log::Info("text"), Log::Info(someString); a none message
// (nullptr) writes nothing.

#include <exception>
#include <string>

#include "framework/core/log/log_text.h"
#include "framework/core/log/logger_q.h"

namespace framework {

class Log {
 public:
  Log() = delete;

  static void Debug(LogText message) { LoggerQ::Debug(message); }
  static void Info(LogText message) { LoggerQ::Info(message); }
  static void Warning(LogText message) { LoggerQ::Warr(message); }
  static void Error(LogText message) { LoggerQ::Error(message); }
  // The exception's full text: its type and message, then those of the exceptions nested in it,
  // then the stack of this call, one frame per line.
  static void Error(const std::exception& exception);

  // "type: message", followed by " ---> " and the same for each nested exception.
  static std::string DescribeException(const std::exception& exception);
};

}  // namespace framework
