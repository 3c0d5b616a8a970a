#pragma once
// The HTTP client seen by callers: text GETs and streamed GETs whose callbacks always arrive on the
// main thread (through the main-thread queue the client was built with), never on a worker.
//
// A client runs up to parallelRequests() requests at once; requests beyond that wait and start in
// the order they were made, the moment a transfer ends (not when the main thread next looks), so a
// caller that keeps that many open never leaves a connection idle. Every request ends with exactly
// one final callback (GetText's `done`, or GetStream's last chunk), unless Abort() cancelled it
// first: after Abort() returns, no callback of a request made before it runs.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/io/http_settings.h"

namespace platform {

// What one request asks of the transfer beyond the client's settings.
struct HttpRequestOptions {
  // A body longer than this fails, and the transfer is stopped as soon as it goes past it.
  uint64_t maxBytes = UINT64_MAX;
  // The size the caller expects (a signed size), 0 when unknown: gives the transfer its deadline
  // (HttpSettings::DeadlineFor).
  uint64_t expectedBytes = 0;
  // Digests of the body, computed on the transfer's thread as the bytes arrive, one pass for all.
  bool md5 = false;
  bool sha256 = false;
};

// Lower-case hex digests of a whole body; empty when not asked for.
struct HttpDigests {
  std::string md5;
  std::string sha256;
};

struct HttpTextResult {
  int status = 0;  // HTTP status, 0 = no answer
  std::string body;
  std::string error;  // empty unless the transfer failed
  bool ok() const { return status >= 200 && status < 300 && error.empty(); }
};

// Progress or end of a streamed body. The client assembles the body itself: progress calls carry
// counts only, and the final successful call carries the whole body.
struct HttpChunk {
  int status = 0;
  bool ok = false;
  // Bytes that arrived since the previous call of this request: summed over the calls of a
  // request, every byte counts once.
  uint64_t bytes = 0;
  int percent = 0;  // 0..99 while running, 100 on the final successful call
  uint64_t received = 0;
  uint64_t total = 0;  // 0 when unknown
  std::string error;
  // Final successful call only: the whole body, which the callback may move out, and the digests
  // the request asked for. Null on every other call.
  std::string* body = nullptr;
  HttpDigests digests;
};

class IHttpClient {
 public:
  virtual ~IHttpClient() = default;

  // A non-2xx status is a failure (ok() false) whose body is still delivered.
  virtual void GetText(std::string url, HttpRequestOptions options, std::function<void(const HttpTextResult&)> done) = 0;
  void GetText(std::string url, std::function<void(const HttpTextResult&)> done) {
    GetText(std::move(url), HttpRequestOptions{}, std::move(done));
  }
  // onChunk runs as bytes arrive (ok == true, percent < 100), then exactly once more: success
  // with percent == 100 and the body, or failure with ok == false (status, error). A body longer
  // than maxBytes, or other than its Content-Length promised, is a failure.
  virtual void GetStream(std::string url, HttpRequestOptions options, std::function<void(const HttpChunk&)> onChunk) = 0;
  void GetStream(std::string url, uint64_t maxBytes, std::function<void(const HttpChunk&)> onChunk) {
    HttpRequestOptions options;
    options.maxBytes = maxBytes;
    GetStream(std::move(url), options, std::move(onChunk));
  }
  // Cancels every request of this client, queued or running; none of their callbacks runs after
  // this returns. Main thread.
  virtual void Abort() = 0;
  // How many requests a caller should keep open so that no connection of the client waits for it.
  virtual int parallelRequests() const { return 1; }
};

}  // namespace platform
