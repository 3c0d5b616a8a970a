#pragma once
// nginx (the nginx-light package) serving one folder on a free 127.0.0.1 port, for the length of a
// test. It runs in the foreground as a child process of the test, as the current user, with its
// configuration, pid file, logs and temporary folders in a fresh temporary prefix; the destructor
// stops it and reaps it. The access log has one line per request:
//   <connection number> <request number on that connection> <status> <body bytes sent> "<request line>"
// so that a test can see which requests shared a connection.
//
// Tests call Available() first and skip with a message when nginx is not installed.

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace testsupport {

class NginxServer {
 public:
  // Starts nginx over `root`; ok() says whether it came up (error() says why not).
  explicit NginxServer(std::filesystem::path root);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // The nginx program, or empty when not installed.
  static std::string Binary();
  static bool Available() { return !Binary().empty(); }
  // Writes an nginx configuration that serves `root` on 127.0.0.1:port in the foreground, with all
  // its files under `prefix` (which must exist). Also used by scripts that start nginx by hand.
  static std::string Config(const std::filesystem::path& prefix, const std::filesystem::path& root, int port);

  bool ok() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string BaseUrl() const;
  std::filesystem::path AccessLogPath() const { return prefix_ / "access.log"; }
  // The access log, with a line for every request answered so far (nginx writes each line just
  // after the response; this waits until the log has stopped growing).
  std::string AccessLog() const;
  const std::filesystem::path& root() const { return root_; }

  void Stop();

 private:
  bool StartOnce(int port);

  std::filesystem::path root_;
  std::filesystem::path prefix_;
  std::string error_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace testsupport
