#pragma once
// IHttpClient on libcurl. One worker thread per client runs its requests in order on one reused
// easy handle, so that requests to the same host share one connection (keep-alive). Every callback
// is posted to the MainThreadQueue given at construction and runs when that queue is drained.
// The destructor aborts what is pending and joins the worker; it must not run inside a callback
// of this client.

#include <memory>

#include "platform/io/http_client.h"
#include "platform/main_thread_queue.h"

namespace platform {

class CurlHttpClient : public IHttpClient {
 public:
  explicit CurlHttpClient(HttpSettings settings = {}, MainThreadQueue& queue = MainThreadQueue::Main());
  explicit CurlHttpClient(MainThreadQueue& queue) : CurlHttpClient(HttpSettings{}, queue) {}
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  void GetText(std::string url, std::function<void(const HttpTextResult&)> done) override;
  void GetStream(std::string url, uint64_t maxBytes, std::function<void(const HttpChunk&)> onChunk) override;
  void Abort() override;

  const HttpSettings& settings() const;

  struct Impl;  // the worker's state, defined in the source file

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform
