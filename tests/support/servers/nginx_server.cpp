/*
 * Runs nginx as a child process for a test: the constructor makes a private prefix folder, then
 * tries ports until StartOnce has a child that accepts connections and stays alive. The other
 * methods depend on pid_: a value above zero ends the retry loop, makes ok() true and tells Stop
 * that there is a process to end. A child is reaped in StartOnce when its start fails and in Stop
 * otherwise. The destructor stops nginx before it deletes the prefix, because nginx keeps its logs
 * and temporary files there.
 */
#include "tests/support/servers/nginx_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "tests/support/servers/free_port.h"

namespace testsupport {
namespace {

std::filesystem::path MakePrefix() {
  std::random_device rd;
  const char* tmp = std::getenv("TMPDIR");
  std::filesystem::path base = tmp && *tmp ? tmp : "/tmp";
  for (int i = 0; i < 100; ++i) {
    auto p = base / ("zeph-nginx-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::error_code ec;
    // create_directory returns false both for a name already taken and for an error, so true means
    // that this call made the folder and no other test shares it. After 100 failures the caller
    // gets an empty path.
    if (std::filesystem::create_directory(p, ec)) return p;
  }
  return {};
}

// A file that cannot be opened reads as an empty string, so a log that does not exist yet is not
// an error.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

std::string NginxServer::Binary() {
  for (const char* candidate : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"})
    if (::access(candidate, X_OK) == 0) return candidate;
  return {};
}

std::string NginxServer::Config(const std::filesystem::path& prefix, const std::filesystem::path& root, int port) {
  const std::string p = prefix.string();
  std::ostringstream c;
  // As root, nginx would hand its work to "nobody", which cannot read a private temporary folder.
  if (::geteuid() == 0) c << "user root root;\n";
  // With no daemon and no master process, nginx stays the very process that was forked, so one pid
  // is enough to watch, signal and reap it.
  c << "daemon off;\n"
       "master_process off;\n"
       "worker_processes 1;\n"
       "pid " << p << "/nginx.pid;\n"
       "error_log " << p << "/error.log warn;\n"
       "events { worker_connections 512; }\n"
       "http {\n"
       "  log_format zeph '$connection $connection_requests $status $body_bytes_sent \"$request\"';\n"
       "  access_log " << p << "/access.log zeph;\n"
       "  client_body_temp_path " << p << "/tmp/body;\n"
       "  proxy_temp_path " << p << "/tmp/proxy;\n"
       "  fastcgi_temp_path " << p << "/tmp/fastcgi;\n"
       "  uwsgi_temp_path " << p << "/tmp/uwsgi;\n"
       "  scgi_temp_path " << p << "/tmp/scgi;\n"
       "  types { application/json json; text/plain txt; }\n"
       "  default_type application/octet-stream;\n"
       "  sendfile on;\n"
       "  tcp_nopush on;\n"
       "  keepalive_timeout 65;\n"
       "  keepalive_requests 100000;\n"
       "  server {\n"
       "    listen 127.0.0.1:" << port << ";\n"
       "    server_name localhost;\n"
       "    root " << root.string() << ";\n"
       "    location / { }\n"
       "  }\n"
       "}\n";
  return c.str();
}

NginxServer::NginxServer(std::filesystem::path root) : root_(std::filesystem::absolute(std::move(root))) {
  if (!Available()) {
    error_ = "nginx is not installed (package nginx-light)";
    return;
  }
  prefix_ = MakePrefix();
  if (prefix_.empty()) {
    error_ = "cannot make a temporary folder for nginx";
    return;
  }
  // The temporary paths in Config lie one level below this folder; nginx creates those itself but
  // not their parent.
  std::filesystem::create_directories(prefix_ / "tmp");
  // The kernel's free port may be taken by a parallel test before nginx binds it: try a few.
  for (int attempt = 0; attempt < 8 && pid_ <= 0; ++attempt) {
    // An attempt is used up even when no port is found. A failed start leaves pid_ at -1, which
    // keeps the loop going, and its reason in error_, where the next failure replaces it.
    int port = PickFreeLoopbackPort();
    if (port > 0) StartOnce(port);
  }
}

bool NginxServer::StartOnce(int port) {
  const auto conf = prefix_ / "nginx.conf";
  {
    // The enclosing block closes the stream, so the whole configuration is written out before the
    // child reads it.
    std::ofstream out(conf);
    out << Config(prefix_, root_, port);
  }
  // The log is opened for appending, so lines from an earlier attempt would otherwise turn up in
  // this attempt's error message.
  std::filesystem::remove(prefix_ / "error.log");
  // These strings are built before the fork because allocating memory in the child would not be
  // async-signal-safe.
  const std::string binary = Binary();
  const std::string prefixArg = prefix_.string() + "/";
  const std::string errorLog = (prefix_ / "error.log").string();
  pid_t child = ::fork();
  if (child < 0) {
    error_ = "fork failed";
    return false;
  }
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec: the test process has threads.
    int devNull = ::open("/dev/null", O_RDWR);
    int log = ::open(errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (devNull >= 0) {
      ::dup2(devNull, 0);
      ::dup2(devNull, 1);
    }
    // stderr goes to the same file that -e names, so messages printed before nginx opens its log
    // also reach error_.
    if (log >= 0) ::dup2(log, 2);
    ::execl(binary.c_str(), binary.c_str(), "-p", prefixArg.c_str(), "-e", errorLog.c_str(), "-c", conf.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // WNOHANG gives 0 while the child runs and its pid once it has exited. That call also reaps
    // it, so this return needs no kill. A failed exec ends up here too, through the exit code 127.
    if (::waitpid(child, &status, WNOHANG) == child) {
      error_ = "nginx exited at start: " + ReadFile(prefix_ / "error.log");
      return false;
    }
    if (LoopbackPortAccepts(port)) {
      // Something else may hold the port: nginx then exits at once with a bind error.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      if (::waitpid(child, &status, WNOHANG) == child) {
        error_ = "nginx exited at start: " + ReadFile(prefix_ / "error.log");
        return false;
      }
      pid_ = child;
      port_ = port;
      error_.clear();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  error_ = "nginx did not accept connections within 10 s";
  return false;
}

std::string NginxServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string NginxServer::AccessLog() const {
  // nginx logs a request just after sending its response, so a client may have read the response
  // before its line is written: the log is read until it has stayed the same for a while.
  constexpr auto kQuiet = std::chrono::milliseconds(50);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::string log = ReadFile(AccessLogPath());
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kQuiet);
    std::string again = ReadFile(AccessLogPath());
    // Two equal readings 50 ms apart end the wait, so a quiet log costs about 50 ms and one that
    // keeps growing about 2 s.
    if (again == log) break;
    log = std::move(again);
  }
  return log;
}

// Asks nginx to end with SIGTERM, polls for about 5 s, then kills it. Setting pid_ to -1 makes a
// second call do nothing, such as the destructor's after an explicit Stop, and keeps a reaped pid,
// which the system may reuse, from being signalled.
void NginxServer::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
  }
}

NginxServer::~NginxServer() {
  Stop();
  if (!prefix_.empty()) {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(prefix_, ec);
  }
}

}  // namespace testsupport
