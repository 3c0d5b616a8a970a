#include "platform/io/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/io/hashes.h"

namespace platform {
namespace {

void GlobalInit() {
  // curl_global_init is to run before other curl use, and call_once keeps it to one run when
  // several clients are constructed at once.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What a body may still be thrown away to keep the connection after a non-2xx answer.
constexpr uint64_t kDiscardLimit = 64 * 1024;
// A body is reserved up front up to this, when its Content-Length is known and within its cap.
constexpr uint64_t kMaxReserve = 256ull << 20;

using SteadyClock = std::chrono::steady_clock;

}  // namespace

// Shared by the client and every action it has posted: an action runs only while the generation it
// was made in is current, so Abort() and the destructor (which bump it) silence everything earlier.
struct Gate {
  std::atomic<uint64_t> generation{0};
};

// The bytes of a streamed request not yet reported to the main thread. At most one progress action
// of a request waits in the main-thread queue at a time; it reports all the bytes that arrived
// until it runs, so a slow main thread sees fewer, larger steps and never a byte twice.
struct StreamProgress {
  std::atomic<uint64_t> unreported{0};
  std::atomic<uint64_t> received{0};
  std::atomic<uint64_t> total{0};
  std::atomic<bool> posted{false};
};

struct Request {
  std::string url;
  bool stream = false;
  HttpRequestOptions options;
  uint64_t generation = 0;
  std::function<void(const HttpTextResult&)> done;
  std::shared_ptr<std::function<void(const HttpChunk&)>> onChunk;
  std::shared_ptr<StreamProgress> progress;
};

struct CurlHttpClient::Impl {
  HttpSettings settings;
  MainThreadQueue* queue = nullptr;
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Request> pending;
  bool stopping = false;
  int idle = 0;  // workers waiting for a request
  std::vector<std::thread> workers;

  void Add(Request request);
  void Run();
  void Perform(CURL* easy, Request& request);
  bool Current(uint64_t generation) const { return gate->generation.load() == generation; }
  int connections() const { return std::clamp(settings.connections, 1, 16); }

  void PostText(const Request& request, HttpTextResult result) {
    queue->Post([gate = gate, gen = request.generation, done = request.done, result = std::move(result)] {
      if (gate->generation.load() == gen && done) done(result);
    });
  }
  void PostProgress(const Request& request) {
    if (request.progress->posted.exchange(true)) return;
    queue->Post([gate = gate, gen = request.generation, cb = request.onChunk, p = request.progress] {
      p->posted.store(false);
      const uint64_t bytes = p->unreported.exchange(0);
      if (bytes == 0 || gate->generation.load() != gen || !cb || !*cb) return;
      HttpChunk chunk;
      chunk.status = 200;
      chunk.ok = true;
      chunk.bytes = bytes;
      chunk.received = p->received.load();
      chunk.total = p->total.load();
      chunk.percent = chunk.total ? static_cast<int>(std::min<uint64_t>(99, chunk.received * 100 / chunk.total)) : 0;
      (*cb)(chunk);
    });
  }
  void PostEnd(const Request& request, int status, std::string body, HttpDigests digests, uint64_t received,
               uint64_t total, std::string error) {
    queue->Post([gate = gate, gen = request.generation, cb = request.onChunk, p = request.progress, status,
                 body = std::move(body), digests = std::move(digests), received, total,
                 error = std::move(error)]() mutable {
      const uint64_t bytes = p->unreported.exchange(0);
      if (gate->generation.load() != gen || !cb || !*cb) return;
      HttpChunk chunk;
      chunk.status = status;
      chunk.ok = error.empty();
      chunk.bytes = chunk.ok ? bytes : 0;
      chunk.received = received;
      chunk.total = total;
      if (chunk.ok) {
        chunk.percent = 100;
        chunk.body = &body;
        chunk.digests = std::move(digests);
      } else {
        chunk.percent = total ? static_cast<int>(std::min<uint64_t>(99, received * 100 / total)) : 0;
        chunk.error = std::move(error);
      }
      (*cb)(chunk);
    });
  }
};

namespace {

// State of one transfer on its worker thread.
struct Transfer {
  CurlHttpClient::Impl* impl = nullptr;
  Request* request = nullptr;
  CURL* easy = nullptr;
  uint64_t cap = 0;
  std::string body;
  uint64_t received = 0;  // body bytes of a 2xx answer
  uint64_t discarded = 0;
  bool reserved = false;
  std::optional<Md5Stream> md5;
  std::optional<Sha256Stream> sha256;
  std::string failure;  // why the transfer was stopped from a callback
  bool aborted = false;
  // Slow retrieval: the window under way and the bytes at its start; the deadline (none when 0).
  SteadyClock::time_point started = SteadyClock::now();
  SteadyClock::time_point windowStart = started;
  uint64_t windowBytes = 0;
  double deadlineSeconds = 0.0;
};

int StatusOf(CURL* easy) {
  long code = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
  return static_cast<int>(code);
}

uint64_t ContentLengthOf(CURL* easy) {
  curl_off_t length = -1;
  curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  return length > 0 ? static_cast<uint64_t>(length) : 0;
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", s);
  return text;
}

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (!t->impl->Current(t->request->generation)) {
    t->aborted = true;
    return 0;
  }
  const int status = StatusOf(t->easy);
  if (status < 200 || status >= 300) {
    t->discarded += n;
    if (!t->request->stream && t->body.size() + n <= t->cap) t->body.append(data, n);
    return t->discarded > kDiscardLimit ? 0 : n;
  }
  const uint64_t total = ContentLengthOf(t->easy);
  if (t->received + n > t->cap || (total > 0 && t->received + n > total)) {
    t->failure = "body longer than " + std::to_string(total > 0 && total < t->cap ? total : t->cap) + " bytes";
    return 0;
  }
  // The body is sized once from the promised length; without one it grows, but never past its cap
  // (a signed size), so one response holds no more memory than the cap allows.
  if (!t->reserved) {
    t->reserved = true;
    if (total > 0 && total <= t->cap) t->body.reserve(std::min(total, kMaxReserve));
  }
  const uint64_t needed = t->received + n;
  if (needed > t->body.capacity())
    t->body.reserve(static_cast<size_t>(std::max<uint64_t>(needed, std::min<uint64_t>(2 * t->body.capacity(), t->cap))));
  t->received += n;
  const std::string_view piece(data, n);
  t->body.append(piece);
  if (t->md5) t->md5->Update(piece);
  if (t->sha256) t->sha256->Update(piece);
  if (t->request->stream) {
    StreamProgress& p = *t->request->progress;
    p.total.store(total);
    p.received.store(t->received);
    p.unreported.fetch_add(n);
    t->impl->PostProgress(*t->request);
  }
  return n;
}

// Stops an aborted request, and one that is too slow: less than the minimum rate within a window,
// or past its deadline.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (!t->impl->Current(t->request->generation)) {
    t->aborted = true;
    return 1;
  }
  const HttpSettings& s = t->impl->settings;
  const auto now = SteadyClock::now();
  const double running = std::chrono::duration<double>(now - t->started).count();
  if (t->deadlineSeconds > 0 && running > t->deadlineSeconds) {
    t->failure = "took longer than its deadline of " + Seconds(t->deadlineSeconds) + " s";
    return 1;
  }
  const uint64_t bytes = t->received + t->discarded;
  const double window = std::chrono::duration<double>(now - t->windowStart).count();
  if (s.minBytesPerSecond > 0 && window >= s.minRateWindowSeconds) {
    if (static_cast<double>(bytes - t->windowBytes) < static_cast<double>(s.minBytesPerSecond) * window) {
      t->failure = "slower than " + std::to_string(s.minBytesPerSecond) + " bytes/s over " + Seconds(window) + " s";
      return 1;
    }
    t->windowStart = now;
    t->windowBytes = bytes;
  }
  return 0;
}

}  // namespace

void CurlHttpClient::Impl::Add(Request request) {
  {
    std::lock_guard lock(mutex);
    request.generation = gate->generation.load();
    pending.push_back(std::move(request));
    // A worker more, while the waiting requests outnumber the idle workers.
    if (static_cast<int>(pending.size()) > idle && static_cast<int>(workers.size()) < connections())
      workers.emplace_back([this] { Run(); });
  }
  wake.notify_one();
}

void CurlHttpClient::Impl::Run() {
  CURL* easy = curl_easy_init();
  while (true) {
    Request request;
    {
      std::unique_lock lock(mutex);
      ++idle;
      wake.wait(lock, [&] { return stopping || !pending.empty(); });
      --idle;
      if (stopping) break;
      request = std::move(pending.front());
      pending.pop_front();
    }
    if (!Current(request.generation)) continue;
    if (easy) Perform(easy, request);
  }
  curl_easy_cleanup(easy);
}

void CurlHttpClient::Impl::Perform(CURL* easy, Request& request) {
  Transfer t;
  t.impl = this;
  t.request = &request;
  t.easy = easy;
  t.cap = request.stream ? request.options.maxBytes : std::min(request.options.maxBytes, settings.maxTextBytes);
  t.deadlineSeconds = settings.DeadlineFor(request.options.expectedBytes);
  if (request.options.md5) t.md5.emplace();
  if (request.options.sha256) t.sha256.emplace();
  curl_easy_reset(easy);  // keeps the connection cache: the next request reuses the connection
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnWrite);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(std::min<uint64_t>(t.cap, INT64_MAX)));
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);

  const CURLcode rc = curl_easy_perform(easy);
  if (t.aborted || !Current(request.generation)) return;
  const int status = StatusOf(easy);
  const uint64_t total = ContentLengthOf(easy);
  std::string error;
  if (!t.failure.empty()) {
    error = t.failure;
  } else if (rc == CURLE_FILESIZE_EXCEEDED) {
    error = "body longer than " + std::to_string(t.cap) + " bytes";
  } else if (rc != CURLE_OK && !(status >= 300 && rc == CURLE_WRITE_ERROR)) {
    error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
  } else if (status < 200 || status >= 300) {
    error = "HTTP status " + std::to_string(status);
  } else if (total > 0 && t.received != total) {
    error = "body of " + std::to_string(t.received) + " bytes, " + std::to_string(total) + " promised";
  }
  if (!request.stream) {
    HttpTextResult result;
    result.status = status;
    result.body = std::move(t.body);
    result.error = std::move(error);
    PostText(request, std::move(result));
    return;
  }
  HttpDigests digests;
  if (error.empty()) {
    if (t.md5) digests.md5 = t.md5->FinalHex();
    if (t.sha256) digests.sha256 = t.sha256->FinalHex();
  } else {
    t.body = std::string();
  }
  PostEnd(request, status, std::move(t.body), std::move(digests), t.received, total, std::move(error));
}

CurlHttpClient::CurlHttpClient(HttpSettings settings, MainThreadQueue& queue) : impl_(std::make_shared<Impl>()) {
  GlobalInit();
  impl_->settings = settings;
  impl_->queue = &queue;
}

CurlHttpClient::~CurlHttpClient() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    impl_->pending.clear();
    impl_->gate->generation.fetch_add(1);
  }
  impl_->wake.notify_all();
  for (std::thread& worker : impl_->workers) worker.join();
}

const HttpSettings& CurlHttpClient::settings() const { return impl_->settings; }

int CurlHttpClient::parallelRequests() const { return 2 * impl_->connections(); }

void CurlHttpClient::GetText(std::string url, HttpRequestOptions options,
                             std::function<void(const HttpTextResult&)> done) {
  Request request;
  request.url = std::move(url);
  request.options = options;
  request.done = std::move(done);
  impl_->Add(std::move(request));
}

void CurlHttpClient::GetStream(std::string url, HttpRequestOptions options,
                               std::function<void(const HttpChunk&)> onChunk) {
  Request request;
  request.url = std::move(url);
  request.stream = true;
  request.options = options;
  request.onChunk = std::make_shared<std::function<void(const HttpChunk&)>>(std::move(onChunk));
  request.progress = std::make_shared<StreamProgress>();
  impl_->Add(std::move(request));
}

// Does not wait for the worker. Earlier requests end without a final callback, while requests made
// afterwards carry the new generation and run normally.
void CurlHttpClient::Abort() {
  std::lock_guard lock(impl_->mutex);
  impl_->pending.clear();
  impl_->gate->generation.fetch_add(1);
}

}  // namespace platform
