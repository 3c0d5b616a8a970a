#pragma once
// A child program for the kill tests: started with its standard output on a pipe (standard error
// goes to a file, or is dropped), killed with SIGKILL at a chosen moment, and reaped.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace crashtest {

class ChildProcess {
 public:
  // Starts `argv[0]` with the arguments; false (and error()) when it cannot be started.
  bool Start(const std::vector<std::string>& argv, const std::filesystem::path& stderrFile = {});
  ~ChildProcess();

  // Everything the child wrote to its standard output until now, without waiting.
  std::string ReadAvailable();
  // Waits until the child's output holds `line` followed by a line break, or `timeout` passes.
  bool WaitForLine(const std::string& line, std::chrono::milliseconds timeout);
  // SIGKILL, then reaps it; the rest of its output stays readable.
  void Kill();
  // Waits for the child to end on its own; its exit status, or -1 when it was killed or did not
  // end within `timeout` (then it is killed).
  int Wait(std::chrono::milliseconds timeout);
  // The output it wrote until it ended (after Kill or Wait).
  std::string ReadRest();

  const std::string& output() const { return output_; }
  const std::string& error() const { return error_; }

 private:
  void Reap(bool block);

  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = -1;
  bool exited_ = false;
  std::string output_;
  std::string error_;
};

// The kill count and seed of the kill tests: ZEPH_CRASH_KILLS (default `fallback`; 1000 for the
// long form) and ZEPH_CRASH_SEED (default 17).
int KillCount(int fallback);
unsigned Seed();

}  // namespace crashtest
