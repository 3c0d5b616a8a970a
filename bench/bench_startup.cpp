// Start-up time of whole processes: from the start of `zeph sim` to the end of its first frame of
// "Game scene" (`--frames 1`: one match frame, then the summary and exit). Through the boot scene
// offline, and against nginx with nothing to download (the data folder already holds what the
// root names), against the direct start into the match scene measured in the same run.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "bench/support/zeph_process.h"
#include "tests/support/servers/nginx_server.h"
#include "tools/publish/publisher.h"

namespace {

namespace fs = std::filesystem;

struct World {
  fs::path dir;
  std::unique_ptr<testsupport::NginxServer> server;
  std::string error;
};
World& TheWorld() {
  static World w;
  return w;
}

enum class Start { Direct, BootOffline, BootNginx };

std::vector<std::string> ArgsFor(Start start) {
  const World& w = TheWorld();
  std::vector<std::string> args = {"sim", "--matches", "1", "--frames", "1", "--seed", "3", "--json"};
  switch (start) {
    case Start::Direct:
      args.insert(args.end(), {"--direct", "--data-dir", (w.dir / "data-direct").string()});
      break;
    case Start::BootOffline:
      args.insert(args.end(), {"--data-dir", (w.dir / "data-offline").string()});
      break;
    case Start::BootNginx:
      args.insert(args.end(), {"--data-dir", (w.dir / "data-nginx").string(), "--remote", w.server->BaseUrl(),
                               "--remote-node", "internal"});
      break;
  }
  return args;
}

bool MakeWorld() {
  World& w = TheWorld();
  char tmpl[] = "/tmp/zeph-bench-startup-XXXXXX";
  if (!mkdtemp(tmpl)) return w.error = "no temporary folder", false;
  w.dir = tmpl;
  tools::PublishOptions o;
  o.out = w.dir / "pub";
  tools::PublishReport report;
  if (!tools::Publish(o, report, w.error)) return false;
  w.server = std::make_unique<testsupport::NginxServer>(o.out);
  if (!w.server->ok()) return w.error = w.server->error(), false;
  // Warm every data folder: the nginx one then holds the module, database and bundles the root names.
  for (Start s : {Start::Direct, Start::BootOffline, Start::BootNginx})
    if (benchsupport::RunZeph(ArgsFor(s)) != 0) return w.error = "a warm-up run of zeph failed", false;
  return true;
}

void BM_Startup(benchmark::State& state, Start start) {
  if (!TheWorld().server || !TheWorld().server->ok()) {
    state.SkipWithError(TheWorld().error.c_str());
    return;
  }
  const auto args = ArgsFor(start);
  for (auto _ : state) {
    if (benchsupport::RunZeph(args) != 0) {
      state.SkipWithError("zeph sim failed");
      return;
    }
  }
}

#define ZEPH_STARTUP_BENCH(name, start) \
  BENCHMARK_CAPTURE(BM_Startup, name, start)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond)
ZEPH_STARTUP_BENCH(direct, Start::Direct);
ZEPH_STARTUP_BENCH(boot_offline, Start::BootOffline);
ZEPH_STARTUP_BENCH(boot_nginx_nothing_new, Start::BootNginx);

// A start-up is wall-clock time: the ratios use the reporter's wall times.
class Ratios : public benchsupport::RatioReporter {
 protected:
  void PrintRatios() override {
    const double direct = Wall("BM_Startup/direct");
    for (const char* name : {"boot_offline", "boot_nginx_nothing_new"}) {
      const double boot = Wall(std::string("BM_Startup/") + name);
      if (boot <= 0 || direct <= 0) continue;
      const double ratio = boot / direct;
      const bool met = ratio <= 1.5 && boot < 300.0;
      Goal(met);
      std::printf("startup_%s: %.2f× (goal 1.5×: %s) · %.0f ms vs %.0f ms direct (goal under 300 ms: %s)\n", name, ratio,
                  ratio <= 1.5 ? "met" : "missed", boot, direct, boot < 300.0 ? "met" : "missed");
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!testsupport::NginxServer::Available()) {
    std::printf("bench_startup: nginx is not installed (nginx-light); nothing measured\n");
    return 0;
  }
  if (!MakeWorld()) std::fprintf(stderr, "bench_startup: cannot set up: %s\n", TheWorld().error.c_str());
  Ratios reporter;
  const int rc = benchsupport::RunWithRatios(argc, argv, reporter, 5);
  TheWorld().server.reset();
  std::error_code ec;
  if (!TheWorld().dir.empty()) fs::remove_all(TheWorld().dir, ec);
  return rc;
}
