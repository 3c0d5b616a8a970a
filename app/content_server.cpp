#include "app/content_server.h"

#ifdef __EMSCRIPTEN__
// A page can start no process and open no listening socket: the browser build plays published
// roots (--remote) only.
namespace app {
ContentServer::~ContentServer() = default;
bool ContentServer::Start(const std::filesystem::path&, std::string& error) {
  (void)pid_;
  error = "a content folder cannot be served in the browser build; publish it and name the root";
  return false;
}
}  // namespace app
#else
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include <httplib.h>

#include "tools/publish/publisher.h"

namespace app {

ContentServer::~ContentServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ec;
  if (!root_.empty()) std::filesystem::remove_all(root_, ec);
}

bool ContentServer::Start(const std::filesystem::path& contentDir, std::string& error) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zeph-bench-root-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    error = "cannot create a temporary folder for the publication";
    return false;
  }
  root_ = tmpl;
  tools::PublishOptions options;
  options.content = contentDir;
  options.out = root_;
  tools::PublishReport report;
  if (!tools::Publish(options, report, error)) {
    error = contentDir.string() + ": " + error;
    return false;
  }
  int ports[2];
  if (pipe(ports) != 0) {
    error = "cannot serve the publication (no pipe)";
    return false;
  }
  pid_ = fork();
  if (pid_ < 0) {
    error = "cannot serve the publication (no process)";
    return false;
  }
  if (pid_ == 0) {
    // A bench killed outright takes its server with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1) _exit(0);
    close(ports[0]);
    httplib::Server server;
    // Small answers go out at once, as a web server sends them (no wait for the client's ack).
    server.set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    int port = server.set_mount_point("/", root_.string()) ? server.bind_to_any_port("127.0.0.1") : -1;
    (void)!write(ports[1], &port, sizeof port);
    close(ports[1]);
    if (port > 0) server.listen_after_bind();
    _exit(0);
  }
  close(ports[1]);
  int port = -1;
  const bool got = read(ports[0], &port, sizeof port) == static_cast<ssize_t>(sizeof port);
  close(ports[0]);
  if (!got || port <= 0) {
    error = "cannot serve the publication on a loopback port";
    return false;
  }
  base_ = "http://127.0.0.1:" + std::to_string(port);
  return true;
}

}  // namespace app
#endif
