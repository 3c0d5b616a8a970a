#include "platform/io/unavailable_http_client.h"

#include <utility>

namespace platform {

UnavailableHttpClient::UnavailableHttpClient(std::string reason, MainThreadQueue& queue)
    : state_(std::make_shared<State>(State{std::move(reason), 0})), queue_(queue) {}

void UnavailableHttpClient::GetText(std::string url, HttpRequestOptions, std::function<void(const HttpTextResult&)> done) {
  queue_.Post([state = state_, generation = state_->generation, url = std::move(url), done = std::move(done)] {
    if (state->generation != generation || !done) return;
    HttpTextResult result;
    result.error = state->reason + ": " + url;
    done(result);
  });
}

void UnavailableHttpClient::GetStream(std::string url, HttpRequestOptions, std::function<void(const HttpChunk&)> onChunk) {
  queue_.Post([state = state_, generation = state_->generation, url = std::move(url), onChunk = std::move(onChunk)] {
    if (state->generation != generation || !onChunk) return;
    HttpChunk chunk;
    chunk.error = state->reason + ": " + url;
    onChunk(chunk);
  });
}

void UnavailableHttpClient::Abort() { ++state_->generation; }

}  // namespace platform
