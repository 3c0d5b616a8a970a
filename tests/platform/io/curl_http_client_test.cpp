/*
 * Drives the HTTP client against a local nginx and against a server that misbehaves on request,
 * and checks what reaches the callbacks. Transfers run away from the main thread and post their
 * results to a MainThreadQueue, so nothing arrives until a test pumps or drains that queue.
 * StreamLog records the calls of one streamed download and checks their contract as they come in.
 * Callbacks refer to local variables, so a test must see a request finish, abort it or destroy the
 * client before those variables and the queue are gone.
 */
#include "platform/io/curl_http_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <set>
#include <vector>

#include "platform/io/hashes.h"
#include "tests/platform/io/pump.h"
#include "tests/support/servers/fault_server.h"
#include "tests/support/servers/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::CurlHttpClient;
using platform::HttpChunk;
using platform::HttpTextResult;
using testsupport::Fault;
using testsupport::FaultServer;
using testsupport::NginxServer;

std::string Pattern(size_t size) {
  std::string s(size, '\0');
  // A fixed seed gives the same bytes on each run, so a failure can be repeated. The unsigned
  // arithmetic wraps by definition.
  uint32_t x = 12345;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    // Takes the top byte, since the low bits of such a generator repeat after a short cycle. With
    // varied content, a lost or swapped chunk shows up in a comparison.
    c = static_cast<char>(x >> 24);
  }
  return s;
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// One streamed download as the caller sees it.
struct StreamLog {
  std::string body;
  uint64_t bytes = 0;  // the sum of the calls' counts
  std::vector<HttpChunk> calls;  // body cleared: it is valid only during the callback
  bool finished = false;
  bool onMainThread = true;

  // The returned callback keeps pointers to this log and to the queue, so the log must not move or
  // be destroyed while its request can still call back.
  std::function<void(const HttpChunk&)> Callback(platform::MainThreadQueue& queue) {
    return [this, &queue](const HttpChunk& c) {
      onMainThread = onMainThread && queue.IsMainThread();
      EXPECT_FALSE(finished) << "a call after the final one";
      // The body comes with the successful final call and with no other; progress calls and
      // failures carry a null pointer.
      EXPECT_EQ(c.body != nullptr, c.ok && c.percent == 100);
      if (c.body) body = *c.body;
      bytes += c.bytes;
      HttpChunk copy = c;
      copy.body = nullptr;
      calls.push_back(copy);
      // A failure ends the stream at whatever percentage it happens, a success at 100.
      if (!c.ok || c.percent == 100) finished = true;
    };
  }
  // Needs at least one recorded call, so wait for `finished` before using it.
  const HttpChunk& last() const { return calls.back(); }
};

class NginxHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests need not check the
    // server themselves.
    if (!NginxServer::Available()) GTEST_SKIP() << "nginx not installed (nginx-light); HTTP tests skipped";
    WriteFile(dir_.path() / "hello.txt", "hello, court");
    // 3,145,745 bytes: above the 1 MB cap of the failure cases, below the 64 MB of the others, and
    // not a multiple of a usual buffer size, so the last piece is a short one.
    big_ = Pattern(3 * 1024 * 1024 + 17);
    WriteFile(dir_.path() / "files" / "big$0123.dat", big_);
    server_ = std::make_unique<NginxServer>(dir_.path());
    ASSERT_TRUE(server_->ok()) << server_->error();
  }

  // Declared first and so destroyed last: the server that serves this directory is gone before the
  // directory is removed.
  testsupport::TempDir dir_;
  std::string big_;
  std::unique_ptr<NginxServer> server_;
  platform::MainThreadQueue queue_;
};

TEST_F(NginxHttpTest, TextAndStatusCodes) {
  CurlHttpClient client(queue_);
  // Requests run at once, so their answers may come in any order.
  std::vector<HttpTextResult> results(2);
  int answered = 0;
  bool onMain = true;
  for (int i : {0, 1})
    client.GetText(server_->BaseUrl() + (i == 0 ? "/hello.txt" : "/missing.txt"), [&, i](const HttpTextResult& r) {
      onMain = onMain && queue_.IsMainThread();
      // The index is captured by value, so an answer lands in its own slot whichever request ends
      // first.
      results[i] = r;
      ++answered;
    });
  ASSERT_TRUE(iotest::PumpUntil(queue_, [&] { return answered == 2; }));
  EXPECT_TRUE(onMain);
  EXPECT_TRUE(results[0].ok());
  EXPECT_EQ(results[0].status, 200);
  EXPECT_EQ(results[0].body, "hello, court");
  EXPECT_FALSE(results[1].ok());
  EXPECT_EQ(results[1].status, 404);
  EXPECT_FALSE(results[1].error.empty());
}

TEST_F(NginxHttpTest, StreamDeliversChunksWithPercentThenOneFinalCall) {
  CurlHttpClient client(queue_);
  StreamLog log;
  client.GetStream(server_->BaseUrl() + "/files/big$0123.dat", 64 << 20, log.Callback(queue_));
  ASSERT_TRUE(iotest::PumpUntil(queue_, [&] { return log.finished; }));
  // Keeps pumping after the final call, so that a stray further one would arrive and trip the
  // check in StreamLog.
  iotest::PumpFor(queue_, std::chrono::milliseconds(50));
  EXPECT_TRUE(log.onMainThread);
  ASSERT_TRUE(log.last().ok) << log.last().error;
  EXPECT_EQ(log.last().percent, 100);
  EXPECT_EQ(log.last().received, big_.size());
  EXPECT_EQ(log.last().total, big_.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
  EXPECT_TRUE(log.body == big_);
  EXPECT_EQ(log.bytes, big_.size());  // every byte counted once
  // At least one progress call must come before the final one, or the loop below would check
  // nothing.
  ASSERT_GE(log.calls.size(), 2u);
  int previous = 0;
  for (size_t i = 0; i + 1 < log.calls.size(); ++i) {
    EXPECT_TRUE(log.calls[i].ok);
    EXPECT_GE(log.calls[i].percent, previous);
    // 100 is reserved for the final call, because receivers take it as the end. A transfer one
    // byte short of its total still has to report 99.
    EXPECT_LE(log.calls[i].percent, 99);
    previous = log.calls[i].percent;
  }
}

TEST_F(NginxHttpTest, StreamFailures) {
  struct Case {
    const char* name;
    std::string path;
    uint64_t maxBytes;
    int status;
  };
  // The status tells how far a request got: 200 for the capped file, whose answer began normally,
  // and 0 where no server replied. An empty path selects a port on which no server is expected.
  const std::vector<Case> cases = {
      {"not found", "/nothing.dat", 1 << 20, 404},
      {"over the cap", "/files/big$0123.dat", 1 << 20, 200},
      {"no server", "", 1 << 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurlHttpClient client(queue_);
    StreamLog log;
    std::string url = c.path.empty() ? "http://127.0.0.1:1/x" : server_->BaseUrl() + c.path;
    client.GetStream(url, c.maxBytes, log.Callback(queue_));
    ASSERT_TRUE(iotest::PumpUntil(queue_, [&] { return log.finished; }));
    EXPECT_FALSE(log.last().ok);
    EXPECT_EQ(log.last().status, c.status);
    EXPECT_FALSE(log.last().error.empty());
    // What was received before a failure is not handed over as a body.
    EXPECT_TRUE(log.body.empty());
    // The transfer stops at the cap: no more than it is ever received.
    EXPECT_LE(log.last().received, c.maxBytes);
  }
}

TEST_F(NginxHttpTest, DigestsOfTheBodyComeWithItsLastCall) {
  CurlHttpClient client(queue_);
  StreamLog log;
  platform::HttpRequestOptions options;
  options.md5 = true;
  options.sha256 = true;
  client.GetStream(server_->BaseUrl() + "/files/big$0123.dat", options, log.Callback(queue_));
  ASSERT_TRUE(iotest::PumpUntil(queue_, [&] { return log.finished; }));
  ASSERT_TRUE(log.last().ok) << log.last().error;
  // The digests must equal those computed in one go over the original bytes, however the transfer
  // was split.
  EXPECT_EQ(log.last().digests.md5, platform::Md5Hex(big_));
  EXPECT_EQ(log.last().digests.sha256, platform::Sha256Hex(big_));
  // Not asked, not computed.
  StreamLog plain;
  client.GetStream(server_->BaseUrl() + "/files/big$0123.dat", 64 << 20, plain.Callback(queue_));
  ASSERT_TRUE(iotest::PumpUntil(queue_, [&] { return plain.finished; }));
  EXPECT_TRUE(plain.last().digests.md5.empty());
  EXPECT_TRUE(plain.last().digests.sha256.empty());
}

// The connection of each access-log line (nginx's first field), in the order the requests ended.
std::vector<std::string> ConnectionsOf(const std::string& accessLog) {
  std::istringstream lines(accessLog);
  // Two entries with the same value were served over the same connection, which is how reuse is
  // recognised.
  std::vector<std::string> connections;
  std::string line;
  while (std::getline(lines, line)) connections.push_back(line.substr(0, line.find(' ')));
  return connections;
}

TEST_F(NginxHttpTest, EachConnectionIsKeptAliveAcrossRequests) {
  for (int connections : {1, 3}) {
    SCOPED_TRACE(connections);
    // The access log goes on growing through both rounds, so the lines already there are counted
    // now and dropped before this round is judged.
    const size_t before = ConnectionsOf(server_->AccessLog()).size();
    platform::HttpSettings settings;
    settings.connections = connections;
    CurlHttpClient client(settings, queue_);
    int done = 0;
    for (int i = 0; i < 5; ++i)
      client.GetText(server_->BaseUrl() + "/hello.txt", [&](const HttpTextResult&) { ++done; });
    // Created at full size before the requests start, as the callbacks point at the elements and a
    // growing vector would move them.
    std::vector<StreamLog> logs(4);
    for (auto& log : logs) client.GetStream(server_->BaseUrl() + "/files/big$0123.dat", 64 << 20, log.Callback(queue_));
    ASSERT_TRUE(iotest::PumpUntil(queue_, [&] {
      return done == 5 && std::all_of(logs.begin(), logs.end(), [](const StreamLog& l) { return l.finished; });
    }));
    auto used = ConnectionsOf(server_->AccessLog());
    used.erase(used.begin(), used.begin() + static_cast<std::ptrdiff_t>(before));
    // Five texts and four streams make nine requests, each with a line of its own.
    ASSERT_EQ(used.size(), 9u) << server_->AccessLog();
    const std::set<std::string> distinct(used.begin(), used.end());
    // An upper bound, not an exact number: the client may manage with fewer connections than it is
    // allowed.
    EXPECT_LE(distinct.size(), static_cast<size_t>(connections)) << server_->AccessLog();
  }
}

TEST(FaultHttpTest, TransfersRunAtOnceUpToTheConnections) {
  FaultServer server;
  ASSERT_TRUE(server.ok());
  server.Serve("/stall", Pattern(1000), Fault::Stall);
  server.Serve("/ok", "fine");
  platform::MainThreadQueue queue;
  platform::HttpSettings settings;
  settings.connections = 2;
  CurlHttpClient client(settings, queue);
  // Two connections give four requests at a time here, so the stalled one leaves room for others.
  EXPECT_EQ(client.parallelRequests(), 4);
  int stalled = 0;
  client.GetStream(server.BaseUrl() + "/stall", 1 << 20, [&](const HttpChunk&) { ++stalled; });
  HttpTextResult r;
  client.GetText(server.BaseUrl() + "/ok", [&](const HttpTextResult& x) { r = x; });
  // The second request does not wait behind the stalled first one.
  ASSERT_TRUE(iotest::PumpUntil(queue, [&] { return r.status != 0; }, std::chrono::seconds(5)));
  EXPECT_EQ(r.body, "fine");
  EXPECT_EQ(stalled, 0);
  // Drops the request still under way while the variables its callback refers to exist.
  client.Abort();
}

TEST_F(NginxHttpTest, AbortSilencesEveryRequestMadeBeforeIt) {
  CurlHttpClient client(queue_);
  int calls = 0;
  client.GetStream(server_->BaseUrl() + "/files/big$0123.dat", 64 << 20, [&](const HttpChunk&) { ++calls; });
  client.GetText(server_->BaseUrl() + "/hello.txt", [&](const HttpTextResult&) { ++calls; });
  // Let the worker start and post chunks, but do not run them.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Chunks may already be waiting in the queue at this point. Abort has to silence those too, not
  // just stop the transfer, and the pumping afterwards would expose one that slipped through.
  client.Abort();
  iotest::PumpFor(queue_, std::chrono::milliseconds(300));
  EXPECT_EQ(calls, 0);
  // The client still works after an abort.
  HttpTextResult after;
  client.GetText(server_->BaseUrl() + "/hello.txt", [&](const HttpTextResult& r) { after = r; });
  ASSERT_TRUE(iotest::PumpUntil(queue_, [&] { return after.status != 0; }));
  EXPECT_EQ(after.body, "hello, court");
}

TEST_F(NginxHttpTest, TextOverTheCapFails) {
  platform::HttpSettings settings;
  settings.maxTextBytes = 1024;
  CurlHttpClient client(settings, queue_);
  HttpTextResult result;
  bool done = false;
  client.GetText(server_->BaseUrl() + "/files/big$0123.dat", [&](const HttpTextResult& r) {
    // `done` marks the arrival separately from the result, so the wait does not depend on which
    // status a capped text reports.
    result = r;
    done = true;
  });
  ASSERT_TRUE(iotest::PumpUntil(queue_, [&] { return done; }));
  EXPECT_FALSE(result.ok());
  // The failed result may carry part of the text, but no more than the cap.
  EXPECT_LE(result.body.size(), 1024u);
}

TEST(FaultHttpTest, BrokenAnswersFailWithoutACrash) {
  FaultServer server;
  ASSERT_TRUE(server.ok());
  const std::string body = Pattern(300 * 1024);
  server.Serve("/truncated", body, Fault::Truncate);
  server.Serve("/status", body, Fault::WrongStatus, 503);
  server.Serve("/reset", body, Fault::Reset);
  struct Case {
    const char* path;
    int status;
    const char* errorWord;
  };
  platform::MainThreadQueue queue;
  // Two of these report 200 although they fail: the status line had arrived before the body broke
  // off. A caller must therefore look at `ok` and not at the status alone.
  for (const Case& c : {Case{"/truncated", 200, "remaining"}, Case{"/status", 503, "503"}, Case{"/reset", 200, "reset"}}) {
    SCOPED_TRACE(c.path);
    CurlHttpClient client(queue);
    StreamLog log;
    client.GetStream(server.BaseUrl() + c.path, 1 << 20, log.Callback(queue));
    ASSERT_TRUE(iotest::PumpUntil(queue, [&] { return log.finished; }));
    EXPECT_FALSE(log.last().ok);
    EXPECT_EQ(log.last().status, c.status);
    EXPECT_NE(log.last().error.find(c.errorWord), std::string::npos) << log.last().error;
    EXPECT_LT(log.body.size(), body.size());
  }
  // Wrong bytes look like a good answer to the client: only a hash check can tell.
  server.Serve("/wrong", body, Fault::WrongBytes);
  CurlHttpClient client(queue);
  HttpTextResult wrong;
  client.GetText(server.BaseUrl() + "/wrong", [&](const HttpTextResult& r) { wrong = r; });
  ASSERT_TRUE(iotest::PumpUntil(queue, [&] { return wrong.status != 0; }));
  EXPECT_TRUE(wrong.ok());
  // Status and length are both right and just the content differs, so neither can reveal the
  // damage.
  EXPECT_EQ(wrong.body.size(), body.size());
  EXPECT_NE(wrong.body, body);
}

TEST(FaultHttpTest, SlowRetrievalFailsByItsMinimumRateOrItsDeadline) {
  FaultServer server;
  ASSERT_TRUE(server.ok());
  server.Serve("/stall", Pattern(1000), Fault::Stall);
  server.Serve("/drip", Pattern(1000), Fault::Drip);
  platform::MainThreadQueue queue;
  struct Case {
    const char* name;
    const char* path;
    uint64_t minRate;
    uint64_t expected;  // the signed size: sets the deadline
    const char* errorWord;
  };
  // The drip (2 bytes/s) keeps libcurl's own stall detection quiet; only the rate or the deadline
  // ends it.
  for (const Case& c : {Case{"stalled", "/stall", 100, 0, "slower"}, Case{"dripping", "/drip", 100, 0, "slower"},
                        Case{"dripping past its deadline", "/drip", 0, 1000, "deadline"}}) {
    SCOPED_TRACE(c.name);
    platform::HttpSettings settings;
    settings.minBytesPerSecond = c.minRate;
    settings.minRateWindowSeconds = 1.0;
    settings.deadlineSeconds = 1.0;
    // At this rate the expected 1000 bytes account for a millisecond, so the deadline stays close
    // to the one second set above.
    settings.deadlineBytesPerSecond = 1'000'000;
    CurlHttpClient client(settings, queue);
    StreamLog log;
    platform::HttpRequestOptions options;
    options.maxBytes = 1 << 20;
    options.expectedBytes = c.expected;
    const auto start = std::chrono::steady_clock::now();
    client.GetStream(server.BaseUrl() + c.path, options, log.Callback(queue));
    ASSERT_TRUE(iotest::PumpUntil(queue, [&] { return log.finished; }, std::chrono::seconds(10)));
    EXPECT_FALSE(log.last().ok);
    EXPECT_NE(log.last().error.find(c.errorWord), std::string::npos) << log.last().error;
    // Four seconds leave slack over the one-second window and deadline, yet are far below the time
    // the drip would take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  }
}

TEST(FaultHttpTest, AbortEndsAStalledRequestAndTheClientGoesOn) {
  FaultServer server;
  ASSERT_TRUE(server.ok());
  server.Serve("/stall", Pattern(1000), Fault::Stall);
  platform::MainThreadQueue queue;
  platform::HttpSettings settings;
  // With a single connection, the follow-up request can succeed only if the abort really gives up
  // the stalled transfer.
  settings.connections = 1;
  CurlHttpClient client(settings, queue);  // 10 s rate window: only the abort ends it
  int calls = 0;
  client.GetStream(server.BaseUrl() + "/stall", 1 << 20, [&](const HttpChunk&) { ++calls; });
  // Waits until the server has seen the request, so the abort meets a running transfer and not one
  // that is still queued.
  ASSERT_TRUE(iotest::PumpUntil(queue, [&] { return server.Hits("/stall") == 1; }));
  const auto start = std::chrono::steady_clock::now();
  client.Abort();
  iotest::PumpFor(queue, std::chrono::milliseconds(100));
  EXPECT_EQ(calls, 0);
  // The next request runs on the one connection once the stalled one has been dropped.
  server.Serve("/ok", "fine");
  HttpTextResult r;
  client.GetText(server.BaseUrl() + "/ok", [&](const HttpTextResult& x) { r = x; });
  ASSERT_TRUE(iotest::PumpUntil(queue, [&] { return r.status != 0; }, std::chrono::seconds(5)));
  EXPECT_EQ(r.body, "fine");
  // Less than the ten-second rate window, so that check cannot be what freed the connection.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(HttpClientDestruction, CallbacksPostedBeforeDestructionNeverRun) {
  FaultServer server;
  ASSERT_TRUE(server.ok());
  server.Serve("/a", "abc");
  // Lives outside the inner block, so it outlasts the client and still holds the posted callback
  // afterwards.
  platform::MainThreadQueue queue;
  int calls = 0;
  {
    CurlHttpClient client(queue);
    client.GetText(server.BaseUrl() + "/a", [&](const HttpTextResult&) { ++calls; });
    // Wait, without draining, until the answer has been posted.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls the count and does not pump, since pumping would run the callback this test needs to
    // leave waiting.
    while (queue.pending() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Proves that an answer is in the queue; without it the zero calls below would show nothing.
    ASSERT_EQ(queue.pending(), 1u);
  }
  // Runs the queue after the client is gone. The waiting entry must notice that and leave the
  // caller's callback alone.
  queue.Drain();
  EXPECT_EQ(calls, 0);
}

}  // namespace
