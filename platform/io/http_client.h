#pragma once
// The HTTP client seen by callers: text GETs and streamed GETs whose callbacks always arrive on the
// main thread (through the main-thread queue the client was built with), never on a worker.
//
// Requests of one client run one after the other, in the order they were made. Every request ends
// with exactly one final callback (GetText's `done`, or GetStream's last chunk), unless Abort()
// cancelled it first: after Abort() returns, no callback of a request made before it runs.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Timeouts and caps of a client.
struct HttpSettings {
  long connectTimeoutMs = 5000;
  // A transfer slower than lowSpeedLimitBytes per second for lowSpeedSeconds fails.
  long lowSpeedLimitBytes = 1;
  long lowSpeedSeconds = 15;
  // A text body longer than this fails.
  uint64_t maxTextBytes = 4ull * 1024 * 1024;
};

struct HttpTextResult {
  int status = 0;  // HTTP status, 0 = no answer
  std::string body;
  std::string error;  // empty unless the transfer failed
  bool ok() const { return status >= 200 && status < 300 && error.empty(); }
};

// One piece of a streamed body. `data` is valid only during the callback.
struct HttpChunk {
  int status = 0;
  bool ok = false;
  std::string_view data;
  int percent = 0;  // 0..99 while running, 100 on the final successful call
  uint64_t received = 0;
  uint64_t total = 0;  // 0 when unknown
  std::string error;
};

class IHttpClient {
 public:
  virtual ~IHttpClient() = default;

  // A non-2xx status is a failure (ok() false) whose body is still delivered.
  virtual void GetText(std::string url, std::function<void(const HttpTextResult&)> done) = 0;
  // onChunk runs for every received chunk (ok == true, percent < 100), then exactly once more:
  // success with percent == 100 (data may be empty), or failure with ok == false (status, error).
  // A body longer than maxBytes, or other than its Content-Length promised, is a failure.
  virtual void GetStream(std::string url, uint64_t maxBytes, std::function<void(const HttpChunk&)> onChunk) = 0;
  // Cancels every request of this client, queued or running; none of their callbacks runs after
  // this returns. Main thread.
  virtual void Abort() = 0;
};

}  // namespace platform
