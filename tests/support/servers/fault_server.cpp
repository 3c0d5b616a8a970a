/*
 * Answers GET requests on a loopback port from a table of paths, giving each response the fault
 * set for its path. Serve fills the table while handlers copy entries out of it, both under one
 * mutex, which also guards the stop flag. Faults that play out over time run in content providers,
 * called after the handler has returned, so those that send bytes share ownership of the body.
 * Stop wakes the waiting providers before it joins the server's thread.
 */
#include "tests/support/servers/fault_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>

namespace testsupport {
namespace {

// httplib hands a handler no socket; the connection is found among the process's descriptors by
// its two ports and disconnected (connect to AF_UNSPEC), which makes the kernel send a reset at once.
// httplib's own shutdown and close then act on a disconnected socket that it still owns.
void ResetConnection(int serverPort, int clientPort) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return;
  while (dirent* e = ::readdir(dir)) {
    int fd = std::atoi(e->d_name);
    // atoi gives 0 for the entries "." and "..", so this skips them along with the standard
    // streams.
    if (fd <= 2) continue;
    sockaddr_in local{}, peer{};
    socklen_t ll = sizeof(local), pl = sizeof(peer);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0 || local.sin_family != AF_INET) continue;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0) continue;
    // The order of the ports picks the server's end: a client in the same process has a socket
    // with the two swapped, which must not match.
    if (ntohs(local.sin_port) == serverPort && ntohs(peer.sin_port) == clientPort) {
      linger l{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
      sockaddr none{};
      none.sa_family = AF_UNSPEC;
      ::connect(fd, &none, sizeof(none));
    }
  }
  ::closedir(dir);
}

}  // namespace

FaultServer::FaultServer() : server_(std::make_unique<httplib::Server>()) {
  server_->set_keep_alive_timeout(1);
  server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    Entry entry;
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(req.path);
      if (it == entries_.end()) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
      }
      ++it->second.hits;
      // A copy, so that a later Serve on the same path leaves this response alone and the lock is
      // not held while sending.
      entry = it->second;
    }
    const size_t size = entry.bytes.size();
    auto body = std::make_shared<std::string>(std::move(entry.bytes));
    switch (entry.fault) {
      case Fault::None:
        res.set_content(*body, "application/octet-stream");
        break;
      case Fault::WrongStatus:
        res.status = entry.status;
        res.set_content(*body, "application/octet-stream");
        break;
      case Fault::WrongBytes: {
        std::string other = *body;
        if (other.empty()) other = "x";
        // Changes every 97th byte from the first, so 200 bytes differ at 0, 97 and 194; XOR with a
        // non-zero value never gives the same byte back.
        for (size_t i = 0; i < other.size(); i += 97) other[i] = static_cast<char>(other[i] ^ 0x5a);
        res.set_content(other, "application/octet-stream");
        break;
      }
      case Fault::Truncate:
      case Fault::Reset: {
        const bool reset = entry.fault == Fault::Reset;
        const int serverPort = port_;
        const int clientPort = req.remote_port;
        res.set_content_provider(size, "application/octet-stream",
                                 [body, reset, serverPort, clientPort](size_t offset, size_t, httplib::DataSink& sink) {
                                   // With 10 bytes the first call sends 5 and the second, at
                                   // offset 5, fails; a single byte has no half to send and fails
                                   // at once.
                                   if (offset == 0 && body->size() / 2 > 0) {
                                     sink.write(body->data(), body->size() / 2);
                                     return true;
                                   }
                                   if (reset) ResetConnection(serverPort, clientPort);
                                   return false;  // httplib closes the connection
                                 });
        break;
      }
      case Fault::Stall:
        // An empty body is declared as one byte, because a length of zero would complete the
        // response with its headers.
        res.set_content_provider(size == 0 ? 1 : size, "application/octet-stream",
                                 [this](size_t, size_t, httplib::DataSink&) {
                                   std::unique_lock lock(mutex_);
                                   stopped_.wait(lock, [this] { return stopping_; });
                                   return false;
                                 });
        break;
      case Fault::Drip:
        res.set_content_provider(size, "application/octet-stream",
                                 [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                                   std::unique_lock lock(mutex_);
                                   // True only when stopping; a timeout sends the next byte, so 10
                                   // bytes take about 5 s.
                                   if (stopped_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stopping_; }))
                                     return false;
                                   lock.unlock();
                                   sink.write(body->data() + offset, 1);
                                   return true;
                                 });
        break;
      case Fault::Endless:
        if (body->empty()) *body = "x";
        res.set_chunked_content_provider("application/octet-stream", [this, body](size_t, httplib::DataSink& sink) {
          {
            std::lock_guard lock(mutex_);
            if (stopping_) return false;
          }
          return sink.write(body->data(), body->size());
        });
        break;
    }
  });
  // Bound and listening on return: connections made before listen_after_bind runs wait in the backlog.
  int port = server_->bind_to_any_port("127.0.0.1");
  if (port <= 0) return;
  port_ = port;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

FaultServer::~FaultServer() { Stop(); }

void FaultServer::Serve(const std::string& path, std::string bytes, Fault fault, int status) {
  std::lock_guard lock(mutex_);
  // Keeps the hit count of an entry already there: after 2 requests and a new Serve, the next
  // request makes 3.
  Entry& e = entries_[path];
  e.bytes = std::move(bytes);
  e.fault = fault;
  e.status = status;
}

int FaultServer::Hits(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(path);
  return it == entries_.end() ? 0 : it->second.hits;
}

std::string FaultServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FaultServer::Stop() {
  {
    // The lock must be released before the join below, since providers need it to see the flag and
    // end.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  if (server_) server_->stop();
  // Skipped when no port could be bound or an earlier Stop has joined, so the destructor may
  // follow a Stop call.
  if (thread_.joinable()) thread_.join();
}

}  // namespace testsupport
