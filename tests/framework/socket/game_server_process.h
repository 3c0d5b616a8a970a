#pragma once
// GameServerProcess: zeph-game-server started by a test, with the ports of its start-up line and its
// log (standard error, kept in a file) readable. Stopped with SIGTERM when the object goes.
// Header-only.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/net/child_process.h"

namespace sockettest {

// Resident memory of a process in KB (-1 when unknown).
inline long ResidentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

class GameServerProcess {
 public:
  // False when it did not start or did not say where it listens. `prefix` runs before the server
  // (a shell that lowers a limit, say), `args` go after it. The log goes to `logFile`.
  bool Start(const std::filesystem::path& logFile, const std::vector<std::string>& args = {},
             const std::vector<std::string>& prefix = {}) {
    logFile_ = logFile;
    std::vector<std::string> argv = prefix;
    argv.push_back(ZEPH_GAME_SERVER);
    argv.insert(argv.end(), args.begin(), args.end());
    process.RedirectStderr(logFile.string());
    if (!process.Start(argv)) return false;
    const auto line = process.ReadLine(std::chrono::seconds(10));
    if (!line || line->find("tcp=") == std::string::npos) return false;
    startLine = *line;
    tcpPort = static_cast<std::uint16_t>(std::stoi(line->substr(line->find("tcp=") + 4)));
    kcpPort = static_cast<std::uint16_t>(std::stoi(line->substr(line->find("kcp=") + 4)));
    return true;
  }

  std::string Log() const {
    std::ifstream in(logFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Waits until the log holds `text`.
  bool LogShows(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (Log().find(text) != std::string::npos) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  nettest::ChildProcess process;
  std::string startLine;
  std::uint16_t tcpPort = 0;
  std::uint16_t kcpPort = 0;

 private:
  std::filesystem::path logFile_;
};

}  // namespace sockettest
