/*
 * Installs a console sink that copies each line with its channel into a list, and puts the earlier
 * sink back on destruction. Captures that overlap must therefore end in the reverse order of their
 * start.
 */
#pragma once
// Captures the console's lines for the life of the object, restoring the previous sink after.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/console.h"

namespace frameworktest {

class ConsoleCapture {
 public:
  struct Line {
    engine::LogChannel channel;
    std::string text;
    bool operator==(const Line&) const = default;
  };

  ConsoleCapture()
      : previous_(engine::Console::SetSink(
            [this](engine::LogChannel channel, std::string_view text) { lines_.push_back({channel, std::string(text)}); })) {}
  ~ConsoleCapture() { engine::Console::SetSink(std::move(previous_)); }
  // The installed sink holds this object's address, so a copy would not receive lines and would
  // restore the old sink a second time.
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  const std::vector<Line>& lines() const { return lines_; }
  void clear() { lines_.clear(); }

 private:
  // Declared before previous_, whose initializer installs the sink: the list must exist before the
  // first line can arrive.
  std::vector<Line> lines_;
  engine::Console::Sink previous_;
};

}  // namespace frameworktest
