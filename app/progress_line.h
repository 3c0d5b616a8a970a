#pragma once
// The one-line progress of a long headless run, on stderr while it is a terminal: matches played,
// time spent, speed and an estimate of the time left. Anything else printed to the terminal clears
// it first, so it never garbles other lines.

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace app {

class ProgressLine {
 public:
  // Shown only when `enabled` and `stream` is a terminal.
  ProgressLine(bool enabled, uint64_t total, std::FILE* stream = stderr);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  bool shown() const { return shown_; }
  // `done` of `total` matches after `gameSeconds` of play.
  void Update(uint64_t done, double gameSeconds);
  // Removes the line (before other output; the next Update draws it again).
  void Clear();

 private:
  std::FILE* stream_;
  bool shown_;
  bool drawn_ = false;
  uint64_t total_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace app
