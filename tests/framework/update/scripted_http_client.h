#pragma once
// An IHttpClient whose answers the test gives by hand, on the test's own thread: for timing and
// ordering cases that a real server cannot pin down (what the update does between two chunks).

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/http_client.h"

namespace updatetest {

struct ScriptedRequest {
  std::string url;
  uint64_t maxBytes = 0;
  platform::HttpRequestOptions options;
  bool text = false;
  std::string body;  // assembled as the real client does
  std::function<void(const platform::HttpChunk&)> onChunk;
  std::function<void(const platform::HttpTextResult&)> done;
  bool answered = false;
};

// Every request of every client made by one script, in the order they were made.
class HttpScript {
 public:
  std::vector<std::shared_ptr<ScriptedRequest>> requests;
  int aborts = 0;

  std::shared_ptr<ScriptedRequest> Find(std::string_view urlEnd) const {
    for (const auto& r : requests)
      if (!r->answered && std::string_view(r->url).ends_with(urlEnd)) return r;
    return nullptr;
  }
  size_t open() const {
    size_t n = 0;
    for (const auto& r : requests) n += r->answered ? 0 : 1;
    return n;
  }
  static void Chunk(ScriptedRequest& r, std::string_view data, int percent) {
    platform::HttpChunk c;
    c.status = 200;
    c.ok = true;
    r.body.append(data);
    c.bytes = data.size();
    c.received = r.body.size();
    c.percent = percent;
    if (percent >= 100) c.body = &r.body;
    r.onChunk(c);
  }
  // The whole body in one final call.
  static void Body(ScriptedRequest& r, std::string_view data) {
    r.answered = true;
    Chunk(r, data, 100);
  }
  static void Fail(ScriptedRequest& r, int status, std::string error = {}) {
    r.answered = true;
    platform::HttpChunk c;
    c.status = status;
    c.error = std::move(error);
    if (r.onChunk) {
      r.onChunk(c);
    } else {
      platform::HttpTextResult t;
      t.status = status;
      t.error = c.error;
      r.done(t);
    }
  }
  static void Text(ScriptedRequest& r, int status, std::string body) {
    r.answered = true;
    platform::HttpTextResult t;
    t.status = status;
    t.body = std::move(body);
    r.done(t);
  }
};

class ScriptedHttpClient : public platform::IHttpClient {
 public:
  // `parallel`: the requests the client asks its callers to keep open (its parallelRequests()).
  explicit ScriptedHttpClient(std::shared_ptr<HttpScript> script, int parallel = 1)
      : script_(std::move(script)), parallel_(parallel) {}
  int parallelRequests() const override { return parallel_; }
  ~ScriptedHttpClient() override { Abort(); }

  using platform::IHttpClient::GetStream;
  using platform::IHttpClient::GetText;
  void GetText(std::string url, platform::HttpRequestOptions options,
               std::function<void(const platform::HttpTextResult&)> done) override {
    auto r = std::make_shared<ScriptedRequest>();
    r->url = std::move(url);
    r->options = options;
    r->text = true;
    r->done = std::move(done);
    Add(r);
  }
  void GetStream(std::string url, platform::HttpRequestOptions options,
                 std::function<void(const platform::HttpChunk&)> onChunk) override {
    auto r = std::make_shared<ScriptedRequest>();
    r->url = std::move(url);
    r->maxBytes = options.maxBytes;
    r->options = options;
    r->onChunk = std::move(onChunk);
    Add(r);
  }
  // Like the real client: nothing of an aborted request is delivered.
  void Abort() override {
    ++script_->aborts;
    for (auto& r : mine_)
      if (auto locked = r.lock()) locked->answered = true;
    mine_.clear();
  }

 private:
  void Add(const std::shared_ptr<ScriptedRequest>& r) {
    script_->requests.push_back(r);
    mine_.push_back(r);
  }
  std::shared_ptr<HttpScript> script_;
  int parallel_ = 1;
  std::vector<std::weak_ptr<ScriptedRequest>> mine_;
};

}  // namespace updatetest
