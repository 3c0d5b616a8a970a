/*
 * Runs HTTP GETs one after another on a single worker thread and passes the results to the
 * caller's MainThreadQueue. GetText and GetStream stamp a request with the current generation and
 * queue it; Run takes it out and Perform carries it out through curl callbacks. Text arrives as
 * one result, a stream as chunks followed by a closing chunk. Abort and the destructor raise the
 * generation, which cuts the running transfer and makes actions already posted do nothing.
 */
#include "platform/io/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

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

}  // namespace

// Shared by the client and every action it has posted: an action runs only while the generation it
// was made in is current, so Abort() and the destructor (which bump it) silence everything earlier.
struct Gate {
  std::atomic<uint64_t> generation{0};
};

// A queued GET. Text requests use done; streams use onChunk and maxBytes. The chunk callback is
// shared, so the many posted actions copy a pointer and call the same function object.
struct Request {
  std::string url;
  bool stream = false;
  uint64_t maxBytes = 0;
  uint64_t generation = 0;
  std::function<void(const HttpTextResult&)> done;
  std::shared_ptr<std::function<void(const HttpChunk&)>> onChunk;
};

// The mutex guards pending and stopping. While the worker runs, easy is used only on that thread,
// so it needs no lock.
struct CurlHttpClient::Impl {
  HttpSettings settings;
  MainThreadQueue* queue = nullptr;
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Request> pending;
  bool stopping = false;
  std::thread worker;
  CURL* easy = nullptr;

  void Run();
  void Perform(Request& request);
  bool Current(uint64_t generation) const { return gate->generation.load() == generation; }

  void PostText(const Request& request, HttpTextResult result) {
    // The action captures the gate and its data but not this, so it can still run after the client
    // is gone. The generation is compared when the action runs, not when it is posted, so an Abort
    // in between silences it.
    queue->Post([gate = gate, gen = request.generation, done = request.done, result = std::move(result)] {
      if (gate->generation.load() == gen && done) done(result);
    });
  }
  void PostChunk(const Request& request, int status, bool ok, std::string data, int percent, uint64_t received,
                 uint64_t total, std::string error) {
    queue->Post([gate = gate, gen = request.generation, cb = request.onChunk, status, ok, data = std::move(data),
                 percent, received, total, error = std::move(error)] {
      if (gate->generation.load() != gen || !cb || !*cb) return;
      HttpChunk chunk;
      chunk.status = status;
      chunk.ok = ok;
      chunk.data = data;
      chunk.percent = percent;
      chunk.received = received;
      chunk.total = total;
      chunk.error = error;
      (*cb)(chunk);
    });
  }
};

namespace {

// State of the transfer on the worker thread.
struct Transfer {
  CurlHttpClient::Impl* impl = nullptr;
  Request* request = nullptr;
  std::string body;       // text requests
  uint64_t received = 0;  // body bytes of a 2xx answer
  uint64_t discarded = 0;
  std::string failure;  // why the transfer was stopped from a callback
  bool aborted = false;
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

// Capped at 99, so 100 is left to the closing chunk of a successful stream: 999 of 1000 bytes
// gives 99. An unknown total gives 0.
int PercentOf(uint64_t received, uint64_t total) {
  if (total == 0) return 0;
  return static_cast<int>(std::min<uint64_t>(99, received * 100 / total));
}

// Returning fewer bytes than were offered makes curl stop with a write error; aborted or failure
// tells Perform why.
size_t OnWrite(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  CURL* easy = t->impl->easy;
  if (!t->impl->Current(t->request->generation)) {
    t->aborted = true;
    return 0;
  }
  const int status = StatusOf(easy);
  if (status < 200 || status >= 300) {
    t->discarded += n;
    // Text requests keep the body of an error answer, up to maxTextBytes, for the result; streams
    // drop it.
    if (!t->request->stream && t->body.size() + n <= t->impl->settings.maxTextBytes) t->body.append(data, n);
    // A short error body is read to its end so that the connection can be reused. Once more than
    // 65536 bytes have come, the transfer is stopped instead.
    return t->discarded > kDiscardLimit ? 0 : n;
  }
  const uint64_t cap = t->request->stream ? t->request->maxBytes : t->impl->settings.maxTextBytes;
  const uint64_t total = ContentLengthOf(easy);
  // Checked before the piece is kept or posted, so the receiver never gets bytes beyond the cap or
  // the announced length. The message names the smaller limit when the length is known.
  if (t->received + n > cap || (total > 0 && t->received + n > total)) {
    t->failure = "body longer than " + std::to_string(total > 0 && total < cap ? total : cap) + " bytes";
    return 0;
  }
  t->received += n;
  if (t->request->stream)
    t->impl->PostChunk(*t->request, status, true, std::string(data, n), PercentOf(t->received, total), t->received,
                       total, {});
  else
    t->body.append(data, n);
  return n;
}

// curl calls this even when no body data is arriving, so an abort also takes effect during
// connecting or a stall. A nonzero return ends the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (!t->impl->Current(t->request->generation)) {
    t->aborted = true;
    return 1;
  }
  return 0;
}

}  // namespace

void CurlHttpClient::Impl::Run() {
  while (true) {
    Request request;
    {
      std::unique_lock lock(mutex);
      // The predicate covers spurious wakeups and a notify sent before the wait began. Stopping is
      // tested first, so leftover requests are not started.
      wake.wait(lock, [&] { return stopping || !pending.empty(); });
      if (stopping) return;
      request = std::move(pending.front());
      pending.pop_front();
    }
    // Abort empties the queue, but it cannot reach a request already taken out, so the generation
    // is compared again.
    if (!Current(request.generation)) continue;
    Perform(request);
  }
}

// Runs one transfer to its end on the worker thread. It posts one final result or closing chunk,
// or nothing if the request was aborted.
void CurlHttpClient::Impl::Perform(Request& request) {
  Transfer t;
  t.impl = this;
  t.request = &request;
  curl_easy_reset(easy);  // keeps the connection cache: the next request reuses the connection
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps curl from using signals for timeouts, which is needed in a threaded program.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
  // No limit on total time is set: a long download may go on as long as it stays above this speed,
  // and is dropped after lowSpeedSeconds below it.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, settings.lowSpeedLimitBytes);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, settings.lowSpeedSeconds);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnWrite);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
  const uint64_t cap = request.stream ? request.maxBytes : settings.maxTextBytes;
  // Lets curl refuse an answer whose announced length is over the cap before reading its body;
  // OnWrite covers lengths not announced. The value is clamped to fit the signed type.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(std::min<uint64_t>(cap, INT64_MAX)));
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);

  const CURLcode rc = curl_easy_perform(easy);
  if (t.aborted || !Current(request.generation)) return;
  const int status = StatusOf(easy);
  const uint64_t total = ContentLengthOf(easy);
  std::string error;
  // Most specific reason first: a stop from OnWrite reaches curl only as a write error, so the
  // stored text must win over curl's own message.
  if (!t.failure.empty()) {
    error = t.failure;
  } else if (rc == CURLE_FILESIZE_EXCEEDED) {
    error = "body longer than " + std::to_string(cap) + " bytes";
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
  } else if (error.empty()) {
    // The closing chunk has no data. Its ok flag, with percent 100, tells the receiver that the
    // stream is complete.
    PostChunk(request, status, true, {}, 100, t.received, total, {});
  } else {
    PostChunk(request, status, false, {}, PercentOf(t.received, total), t.received, total, std::move(error));
  }
}

CurlHttpClient::CurlHttpClient(HttpSettings settings, MainThreadQueue& queue) : impl_(std::make_shared<Impl>()) {
  GlobalInit();
  impl_->settings = settings;
  impl_->queue = &queue;
  impl_->easy = curl_easy_init();
  // The thread starts last because it uses the fields set above.
  impl_->worker = std::thread([impl = impl_.get()] { impl->Run(); });
}

// The generation is raised under the lock, so a running transfer stops at its next callback. The
// join must come before the cleanup, since the worker uses easy until it ends.
CurlHttpClient::~CurlHttpClient() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    impl_->pending.clear();
    impl_->gate->generation.fetch_add(1);
  }
  impl_->wake.notify_all();
  impl_->worker.join();
  curl_easy_cleanup(impl_->easy);
}

const HttpSettings& CurlHttpClient::settings() const { return impl_->settings; }

void CurlHttpClient::GetText(std::string url, std::function<void(const HttpTextResult&)> done) {
  Request request;
  request.url = std::move(url);
  request.done = std::move(done);
  std::lock_guard lock(impl_->mutex);
  // Stamped under the same lock that Abort holds, so a request is either cleared with the old
  // generation or queued with the new one, never queued with an outdated number.
  request.generation = impl_->gate->generation.load();
  impl_->pending.push_back(std::move(request));
  impl_->wake.notify_one();
}

void CurlHttpClient::GetStream(std::string url, uint64_t maxBytes, std::function<void(const HttpChunk&)> onChunk) {
  Request request;
  request.url = std::move(url);
  request.stream = true;
  request.maxBytes = maxBytes;
  request.onChunk = std::make_shared<std::function<void(const HttpChunk&)>>(std::move(onChunk));
  std::lock_guard lock(impl_->mutex);
  request.generation = impl_->gate->generation.load();
  impl_->pending.push_back(std::move(request));
  impl_->wake.notify_one();
}

// Does not wait for the worker. Earlier requests end without a final callback, while requests made
// afterwards carry the new generation and run normally.
void CurlHttpClient::Abort() {
  std::lock_guard lock(impl_->mutex);
  impl_->pending.clear();
  impl_->gate->generation.fetch_add(1);
}

}  // namespace platform
