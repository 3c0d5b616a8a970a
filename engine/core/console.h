#pragma once
// The console log: a normal channel (stdout) and an error channel (stderr). Tests may capture it.
// Safe to call from any thread; lines are never interleaved.

#include <functional>
#include <string_view>

namespace engine {

enum class LogChannel { Normal, Error };

class Console {
 public:
  using Sink = std::function<void(LogChannel, std::string_view)>;

  static void Log(std::string_view line);
  static void Error(std::string_view line);
  static void Write(LogChannel channel, std::string_view line);

  // Replaces where lines go; an empty sink restores stdout / stderr. Returns the previous sink.
  static Sink SetSink(Sink sink);
  // Silences the normal channel (the error channel always prints); for long headless runs.
  static void SetQuiet(bool quiet);
};

}  // namespace engine
