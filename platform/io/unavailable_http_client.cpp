/*
 * Answers each request with a posted failure and opens no connection. Both getters go through
 * PostFailure, which builds the result type the caller expects and ignores the request options.
 * The generation counter ties each posted callback to the Abort calls made before it runs.
 */
#include "platform/io/unavailable_http_client.h"

#include <utility>

namespace platform {

namespace {
// Posts the one final callback of a request: a failure naming the reason and the address.
template <class Result, class Callback>
void PostFailure(MainThreadQueue& queue, std::shared_ptr<const std::string> reason,
                 std::shared_ptr<const uint64_t> generationNow, std::string url, Callback done) {
  // The counter's value is copied now and the counter itself shared: a request posted at
  // generation 0 is dropped once Abort makes it 1, while a request made after that Abort captures
  // 1 and still gets its answer.
  queue.Post([reason = std::move(reason), generationNow, generation = *generationNow, url = std::move(url),
              done = std::move(done)] {
    if (*generationNow != generation || !done) return;
    Result result;
    result.error = *reason + ": " + url;
    done(result);
  });
}
}  // namespace

UnavailableHttpClient::UnavailableHttpClient(std::string reason, MainThreadQueue& queue)
    : reason_(std::make_shared<const std::string>(std::move(reason))),
      generation_(std::make_shared<uint64_t>(0)),
      queue_(queue) {}

void UnavailableHttpClient::GetText(std::string url, HttpRequestOptions,
                                    std::function<void(const HttpTextResult&)> done) {
  PostFailure<HttpTextResult>(queue_, reason_, generation_, std::move(url), std::move(done));
}

void UnavailableHttpClient::GetStream(std::string url, HttpRequestOptions,
                                      std::function<void(const HttpChunk&)> onChunk) {
  PostFailure<HttpChunk>(queue_, reason_, generation_, std::move(url), std::move(onChunk));
}

void UnavailableHttpClient::Abort() { ++*generation_; }

}  // namespace platform
