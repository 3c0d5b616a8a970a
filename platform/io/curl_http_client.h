#pragma once
// IHttpClient on libcurl. Up to HttpSettings::connections worker threads, started as requests
// need them, each with an easy handle of its own that it reuses for every request it runs, so that
// each keeps its connection to the host alive between requests. Requests start in the order they
// were made. A transfer's body is assembled and hashed on its worker; every callback is posted to
// the MainThreadQueue given at construction and runs when that queue is drained. The destructor
// aborts what is pending and joins the workers; it must not run inside a callback of this client.

#include <memory>

#include "platform/io/http_client.h"
#include "platform/main_thread_queue.h"

namespace platform {

class CurlHttpClient : public IHttpClient {
 public:
  explicit CurlHttpClient(HttpSettings settings = {}, MainThreadQueue& queue = MainThreadQueue::Instance());
  explicit CurlHttpClient(MainThreadQueue& queue) : CurlHttpClient(HttpSettings{}, queue) {}
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  using IHttpClient::GetStream;
  using IHttpClient::GetText;
  void GetText(std::string url, HttpRequestOptions options, std::function<void(const HttpTextResult&)> done) override;
  void GetStream(std::string url, HttpRequestOptions options, std::function<void(const HttpChunk&)> onChunk) override;
  void Abort() override;
  // Twice the connections: one running and one waiting behind it on each.
  int parallelRequests() const override;

  const HttpSettings& settings() const;

  struct Impl;  // the workers' state, defined in the source file

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform
