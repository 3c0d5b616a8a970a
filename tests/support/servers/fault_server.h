#pragma once
// A small HTTP server (cpp-httplib) on a free 127.0.0.1 port that answers given paths with given
// bytes, each path with its own fault: what a broken or hostile server does and nginx will not.
// Paths not registered answer 404. Stop() (and the destructor) ends every stalled response.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace testsupport {

enum class Fault {
  None,         // 200 with the bytes
  Truncate,     // Content-Length of the whole, half the bytes sent, then the connection closed
  WrongStatus,  // the status given to Serve (500 by default) with the bytes as body
  WrongBytes,   // 200 with bytes of the same length that differ from the given ones
  Reset,        // headers and half the body, then a TCP reset
  Stall,        // headers, then nothing until the server stops
  Drip,         // headers, then 2 bytes a second until the body is sent or the server stops
  Endless,      // 200, chunked, the bytes again and again until the client leaves or the server stops
};

class FaultServer {
 public:
  FaultServer();  // starts at once; ok() says whether it listens
  ~FaultServer();
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  // `path` starts with '/'. Replaces an earlier entry of the same path.
  void Serve(const std::string& path, std::string bytes, Fault fault = Fault::None, int status = 500);
  // How many requests reached `path`.
  int Hits(const std::string& path) const;

  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  std::string BaseUrl() const;
  void Stop();

 private:
  struct Entry {
    std::string bytes;
    Fault fault = Fault::None;
    int status = 500;
    int hits = 0;
  };

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::map<std::string, Entry> entries_;
  int port_ = 0;
};

}  // namespace testsupport
