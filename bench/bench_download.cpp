// Download throughput from nginx on loopback, measured in the same run against the `curl` command
// fetching the same files:
//
//   Big     200 MB in 20 bundles of 10 MB
//   Small   2 000 bundles of 8 KB
//
// The zeph side is what the resource update does: one CurlHttpClient, one request at a time, each
// next request made from the main thread when the previous one's last chunk arrives there; the
// chunks are assembled in one reused buffer and each file is written to the writable store in
// batches (temporary names, one flush of the disk for a full batch while the next files download,
// renames: StoreWriteBatch). The curl side is one `curl` process fetching the same
// URLs one after the other over one connection into files (no flush to disk). The "client" cases
// are the zeph side without the store writes: the client's own cost. Times are wall-clock (the baseline runs
// in a child process); each side's figure is its fastest repetition. Goal: zeph at least 0.9x the
// throughput of curl in both cases.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "platform/io/curl_http_client.h"
#include "platform/io/store_write_batch.h"
#include "platform/io/writable_store.h"
#include "platform/main_thread_queue.h"
#include "tests/support/servers/nginx_server.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  int files;
  size_t size;
};
constexpr Case kBig{"Big", 20, 10u << 20};
constexpr Case kSmall{"Small", 2000, 8u << 10};

struct World {
  fs::path dir;
  std::unique_ptr<testsupport::NginxServer> server;
  std::string error;
};

World& TheWorld() {
  static World world;
  return world;
}

std::vector<std::string> Paths(const Case& c) {
  std::vector<std::string> paths;
  for (int i = 0; i < c.files; ++i)
    paths.push_back(std::string(c.name) + "/bundle" + std::to_string(i) + "$" + std::to_string(1000000 + i) + ".dat");
  return paths;
}

bool MakeData() {
  World& w = TheWorld();
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zeph-bench-download-XXXXXX";
  if (!::mkdtemp(pattern.data())) return false;
  w.dir = pattern;
  uint64_t x = 88172645463325252ull;
  for (const Case& c : {kBig, kSmall}) {
    std::string bytes(c.size, '\0');
    for (const auto& rel : Paths(c)) {
      for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(bytes.data() + i, &x, 8);
      }
      fs::create_directories((w.dir / "www" / rel).parent_path());
      std::ofstream(w.dir / "www" / rel, std::ios::binary) << bytes;
    }
  }
  ::sync();
  w.server = std::make_unique<testsupport::NginxServer>(w.dir / "www");
  if (!w.server->ok()) {
    w.error = w.server->error();
    return false;
  }
  return true;
}

// One download of every file of the case, as the update does it.
bool DownloadWithClient(const Case& c, const fs::path& storeDir, bool toStore) {
  World& w = TheWorld();
  platform::MainThreadQueue queue;
  platform::CurlHttpClient client(queue);
  platform::WritableStore store(storeDir);
  platform::StoreWriteBatch batch(store);
  bool commitFailed = false;
  auto collect = [&] {
    if (auto done = batch.TakeFinished()) commitFailed |= !done->failed.empty();
  };
  const auto paths = Paths(c);
  std::string buffer;
  size_t next = 0;
  bool failed = false;
  bool busy = false;
  std::function<void()> requestNext = [&] {
    if (next == paths.size()) return;
    const std::string rel = paths[next++];
    buffer.clear();
    busy = true;
    client.GetStream(w.server->BaseUrl() + "/" + rel, 64u << 20, [&, rel](const platform::HttpChunk& chunk) {
      if (!chunk.ok) {
        failed = true;
        busy = false;
        return;
      }
      buffer.append(chunk.data);
      if (chunk.percent == 100) {
        if (toStore) {
          failed |= !batch.Add(rel, buffer);
          if (batch.full()) batch.CommitInBackground();
          collect();
        }
        busy = false;
        requestNext();
      }
    });
  };
  requestNext();
  while ((busy || next < paths.size()) && !failed) {
    if (queue.Drain() == 0) std::this_thread::yield();
  }
  return !failed && batch.Commit().failed.empty() && !commitFailed;
}

bool DownloadWithCurl(const Case& c, const fs::path& outDir) {
  World& w = TheWorld();
  const fs::path config = outDir / "curl.config";
  fs::create_directories(outDir);
  {
    std::ofstream out(config);
    int i = 0;
    for (const auto& rel : Paths(c)) {
      out << "url = \"" << w.server->BaseUrl() << "/" << rel << "\"\n";
      out << "output = \"" << outDir.string() << "/f" << i++ << "\"\n";
    }
  }
  const std::string command = "curl -s -f -K '" + config.string() + "'";
  return std::system(command.c_str()) == 0;
}

enum class Side { Store, Memory, Curl };

void BM_Download(benchmark::State& state, const Case& c, Side side) {
  const bool zeph = side != Side::Curl;
  World& w = TheWorld();
  if (!w.server) {
    state.SkipWithError(("nginx: " + w.error).c_str());
    return;
  }
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = w.dir / (std::string(zeph ? "zeph" : "curl") + std::to_string(round++));
    state.ResumeTiming();
    const bool ok = zeph ? DownloadWithClient(c, out, side == Side::Store) : DownloadWithCurl(c, out);
    state.PauseTiming();
    fs::remove_all(out);
    // Neither side pays for flushing what the set-up and earlier rounds left unwritten.
    ::sync();
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("download failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * c.files * static_cast<int64_t>(c.size));
}

#define ZEPH_DOWNLOAD_BENCH(name, c, side) \
  BENCHMARK_CAPTURE(BM_Download, name, c, side)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond)
ZEPH_DOWNLOAD_BENCH(Big_zeph, kBig, Side::Store);
ZEPH_DOWNLOAD_BENCH(Big_client, kBig, Side::Memory);
ZEPH_DOWNLOAD_BENCH(Big_curl, kBig, Side::Curl);
ZEPH_DOWNLOAD_BENCH(Small_zeph, kSmall, Side::Store);
ZEPH_DOWNLOAD_BENCH(Small_client, kSmall, Side::Memory);
ZEPH_DOWNLOAD_BENCH(Small_curl, kSmall, Side::Curl);

// A download's cost is wall-clock: the ratios use the reporter's wall times.
class Ratios : public benchsupport::RatioReporter {
 protected:
  void PrintRatios() override {
    for (const Case& c : {kBig, kSmall}) {
      const double curl = Wall(std::string("BM_Download/") + c.name + "_curl");
      const double mb = c.files * static_cast<double>(c.size) / (1 << 20);
      struct Side {
        const char* suffix;
        const char* what;
        bool goal;
      };
      for (const Side& side : {Side{"_zeph", "stored atomically", true}, Side{"_client", "client alone", false}}) {
        const double zeph = Wall(std::string("BM_Download/") + c.name + side.suffix);
        if (zeph <= 0 || curl <= 0) continue;
        const double ratio = curl / zeph;  // throughput of zeph over that of curl
        const bool met = ratio >= 0.9;
        if (side.goal) Goal(met);
        std::printf("%s%s (%d x %zu KB, %s): %.2fx curl's throughput, %.0f MB/s vs %.0f MB/s (goal 0.9x: %s)\n",
                    c.name, side.suffix, c.files, c.size >> 10, side.what, ratio, mb / (zeph / 1e3), mb / (curl / 1e3),
                    met ? "met" : "missed");
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!testsupport::NginxServer::Available()) {
    std::printf("bench_download: nginx is not installed (nginx-light); nothing measured\n");
    return 0;
  }
  if (!MakeData()) std::fprintf(stderr, "bench_download: cannot set up: %s\n", TheWorld().error.c_str());
  Ratios reporter;
  const int rc = benchsupport::RunWithRatios(argc, argv, reporter, 5);
  TheWorld().server.reset();
  std::error_code ec;
  if (!TheWorld().dir.empty()) fs::remove_all(TheWorld().dir, ec);
  return rc;
}
