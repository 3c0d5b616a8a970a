#pragma once
// Runs a program as a child process and collects what it prints (stdout and stderr together).

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testsupport {

struct ChildResult {
  bool exited = false;  // false: killed by a signal
  int code = -1;        // exit code, or the signal that killed it
  std::string output;
};

// fileSizeLimit > 0: the child's files may not grow past it, as on a full disk (root ignores
// permissions, not this limit); writes past it fail instead of raising SIGXFSZ.
inline ChildResult RunChild(const std::vector<std::string>& args, rlim_t fileSizeLimit = 0) {
  ChildResult result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  const pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    if (fileSizeLimit > 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit r{fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &r);
    }
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) result.output.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.exited = WIFEXITED(status);
  result.code = result.exited ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  return result;
}

}  // namespace testsupport
