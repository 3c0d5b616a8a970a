/*
 * Runs a child program with its standard output on a non-blocking pipe and collects what it writes
 * in one growing buffer, which the line search and the final read both use. Start comes first;
 * after that the waiting calls alternate between draining the pipe and checking on the child. Reap
 * alone records the end of the process, and once it has, later kills and waits leave the process
 * id alone.
 */
#include "tests/crash/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace crashtest {

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::filesystem::path& stderrFile) {
  int fds[2];
  // Close-on-exec keeps both pipe ends out of started programs; the copy made onto standard output
  // does not carry the flag and stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  const std::string err = stderrFile.empty() ? std::string("/dev/null") : stderrFile.string();
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The error number is the return value here, not errno, and the program path is not searched for
  // in PATH.
  const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held a write end, the pipe would never report its end, even after the child
  // died.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    pid_ = -1;
    error_ = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return false;
  }
  out_ = fds[0];
  fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
  return true;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !exited_) Kill();
  if (out_ >= 0) close(out_);
}

std::string ChildProcess::ReadAvailable() {
  std::string got;
  char buffer[4096];
  while (out_ >= 0) {
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // nothing more now (EAGAIN) or the end (0)
    }
  }
  output_ += got;
  return got;
}

bool ChildProcess::WaitForLine(const std::string& line, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const std::string wanted = line + "\n";
  while (output_.find(wanted) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pollfd p{out_, POLLIN, 0};
    // Waiting in slices of 10 ms lets the deadline be checked even when the child stays silent.
    if (poll(&p, 1, 10) > 0) {
      const std::string got = ReadAvailable();
      // A hang-up with nothing left to read means no more output can come, so waiting out the
      // timeout would be pointless.
      if (got.empty() && (p.revents & POLLHUP)) return output_.find(wanted) != std::string::npos;
    }
  }
  return true;
}

void ChildProcess::Reap(bool block) {
  if (pid_ <= 0 || exited_) return;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  // Without blocking, waitpid returns 0 for a child still running, and the state stays as it was.
  if (r == pid_) {
    exited_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
}

void ChildProcess::Kill() {
  if (pid_ <= 0 || exited_) return;
  kill(pid_, SIGKILL);
  Reap(true);
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (pid_ > 0 && !exited_) {
    // Draining on every turn keeps a child with much output from blocking on a full pipe and never
    // ending.
    ReadAvailable();
    Reap(false);
    if (exited_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      Kill();
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

std::string ChildProcess::ReadRest() {
  ReadAvailable();
  return output_;
}

int KillCount(int fallback) {
  const char* v = std::getenv("ZEPH_CRASH_KILLS");
  const int n = v ? std::atoi(v) : 0;
  // Unset, non-numeric, zero and negative values all give the fallback: "abc" reads as 0, so
  // KillCount(20) returns 20.
  return n > 0 ? n : fallback;
}

unsigned Seed() {
  const char* v = std::getenv("ZEPH_CRASH_SEED");
  return v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) : 17u;
}

}  // namespace crashtest
