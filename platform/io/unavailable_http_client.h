#pragma once
// IHttpClient for a build without an HTTP transport yet (the browser build until its fetch client
// lands): every request fails with `reason`, its callback posted to the main-thread queue as a real
// transfer's would be, so that callers meet the same order of events as with a network that is
// down. Abort() drops the callbacks not yet run.

#include <memory>
#include <string>

#include "platform/io/http_client.h"
#include "platform/main_thread_queue.h"

namespace platform {

class UnavailableHttpClient : public IHttpClient {
 public:
  explicit UnavailableHttpClient(std::string reason, MainThreadQueue& queue = MainThreadQueue::Instance());

  void GetText(std::string url, HttpRequestOptions options, std::function<void(const HttpTextResult&)> done) override;
  void GetStream(std::string url, HttpRequestOptions options, std::function<void(const HttpChunk&)> onChunk) override;
  void Abort() override;

 private:
  std::shared_ptr<const std::string> reason_;
  // Raised by Abort(); a posted callback of an older generation is dropped. Shared with the posted
  // callbacks, so that they may outlive the client.
  std::shared_ptr<uint64_t> generation_;
  MainThreadQueue& queue_;
};

}  // namespace platform
