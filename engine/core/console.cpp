/*
 * Hands each line to the installed sink, or else to stdout or stderr, under one mutex that also
 * guards the sink and the quiet flag.
 */
#include "engine/core/console.h"

#include <cstdio>
#include <mutex>

namespace engine {

namespace {
// Function-local statics are built on first use, so logging works even during another file's
// static initialization.
std::mutex& Mutex() {
  static std::mutex m;
  return m;
}
Console::Sink& CurrentSink() {
  static Console::Sink sink;
  return sink;
}
bool& Quiet() {
  static bool quiet = false;
  return quiet;
}
}  // namespace

void Console::Write(LogChannel channel, std::string_view line) {
  std::lock_guard lock(Mutex());
  if (CurrentSink()) {
    // The sink runs with the mutex held and must not call Console itself, as std::mutex is not
    // recursive.
    CurrentSink()(channel, line);
    return;
  }
  if (channel == LogChannel::Normal && Quiet()) return;
  FILE* out = channel == LogChannel::Error ? stderr : stdout;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
  if (channel == LogChannel::Error) std::fflush(out);
}

void Console::Log(std::string_view line) { Write(LogChannel::Normal, line); }
void Console::Error(std::string_view line) { Write(LogChannel::Error, line); }

Console::Sink Console::SetSink(Sink sink) {
  std::lock_guard lock(Mutex());
  Sink old = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return old;
}

void Console::SetQuiet(bool quiet) {
  std::lock_guard lock(Mutex());
  Quiet() = quiet;
}

}  // namespace engine
