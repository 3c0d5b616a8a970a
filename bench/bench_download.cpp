// Download throughput of the real update road against the `curl` command, both fetching the same
// files from the same nginx on loopback, in the same run:
//
//   Big     20 bundles of 10 MB
//   Small   2 000 bundles of 8 KB
//
// The zeph side is a whole `zeph update` process on a fresh data folder: the signed record, the
// resource list, the manifest and every bundle, each checked against its hashes, stored durably
// in batches (temporary names, one flush of the disk per batch, renames) and mapped by name. The
// curl side is one `curl --parallel` process fetching the same record, list, manifest and bundles
// into files (no flush to disk) with as many connections as zeph keeps. Goal: zeph at least 1.0x
// curl's throughput in both cases.
//
// First launch: a whole `zeph sim --frames 1` on a fresh data folder, through the start-up (record,
// module, database, the same bundles) to the first frame of "Game scene", against `zeph update`
// alone on the same root. Goal: within 1.3x.
//
// Times are wall-clock; each side's figure is its fastest repetition.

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
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/support/ratio_reporter.h"
#include "bench/support/zeph_process.h"
#include "platform/io/http_settings.h"
#include "tests/support/servers/nginx_server.h"
#include "tools/publish/publish_options.h"
#include "tools/publish/publisher.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  int files;
  size_t size;
};
constexpr Case kBig{"Big", 20, 10u << 20};
constexpr Case kSmall{"Small", 2000, 8u << 10};
// Connections of both sides: zeph's default.
const int kConnections = platform::HttpSettings{}.connections;

struct World {
  fs::path dir;
  std::map<std::string, int> curlExtras;  // files of a case's curl fetch that are not its bundles
  std::unique_ptr<testsupport::NginxServer> server;
  std::string error;
};

World& TheWorld() {
  static World world;
  return world;
}

// The host base of a case's root: BASE/ZEPH/GameResourcesUpdate under the folder of the case.
std::string BaseOf(const Case& c) { return TheWorld().server->BaseUrl() + "/" + c.name; }

// The repository's remote content with the case's bundles added (kind 0: fetched at the start).
bool MakeContent(const Case& c, const fs::path& content, uint64_t& seed, std::string& error) {
  std::error_code ec;
  fs::copy(tools::DefaultContentRoot() / "remote", content, fs::copy_options::recursive, ec);
  if (ec) return error = "cannot copy the content: " + ec.message(), false;
  std::ifstream in(content / "publish.json");
  nlohmann::json publish = nlohmann::json::parse(in, nullptr, false);
  if (!publish.is_object()) return error = "publish.json unreadable", false;
  fs::create_directories(content / "bench");
  // A bundle holds its asset and a few hundred bytes of archive around it.
  std::string bytes(c.size > 512 ? c.size - 512 : c.size, '\0');
  for (int i = 0; i < c.files; ++i) {
    for (size_t k = 0; k + 8 <= bytes.size(); k += 8) {
      seed ^= seed << 13;
      seed ^= seed >> 7;
      seed ^= seed << 17;
      std::memcpy(bytes.data() + k, &seed, 8);
    }
    const std::string asset = "bench/b" + std::to_string(i) + ".bytes";
    std::ofstream(content / asset, std::ios::binary) << bytes;
    publish["bundles"].push_back(
        {{"name", "bench" + std::to_string(i)}, {"kind", 0}, {"assets", {asset}}, {"dependencies", nlohmann::json::array()}});
  }
  std::ofstream(content / "publish.json") << publish.dump(2);
  return true;
}

// The curl configuration that fetches what `zeph update` fetches from the case's root.
bool MakeCurlConfig(const Case& c, const fs::path& root, std::string& error) {
  const fs::path pub = root / "ZEPH" / "GameResourcesUpdate";
  std::vector<std::string> rels;
  for (const auto& e : fs::directory_iterator(pub))
    if (e.path().filename().string().starts_with("GameResVersion_")) rels.push_back(e.path().filename().string());
  std::string resVersion;
  for (const auto& e : fs::directory_iterator(pub / "AssetBundles"))
    if (e.path().filename() != "Dev") resVersion = e.path().filename().string();
  if (resVersion.empty()) return error = "no resource version published", false;
  const fs::path windows = pub / "AssetBundles" / resVersion / "Windows";
  for (const auto& e : fs::directory_iterator(windows)) {
    const std::string name = e.path().filename().string();
    if (name == "version.bytes" || name == "manifest.bytes" || name.starts_with("bench"))
      rels.push_back("AssetBundles/" + resVersion + "/Windows/" + name);
  }
  int bundles = 0;
  for (const auto& rel : rels) bundles += rel.find("/bench") != std::string::npos ? 1 : 0;
  TheWorld().curlExtras[c.name] = static_cast<int>(rels.size()) - bundles;
  std::ofstream out(TheWorld().dir / (std::string(c.name) + ".curl"));
  for (size_t i = 0; i < rels.size(); ++i)
    out << "url = \"" << BaseOf(c) << "/ZEPH/GameResourcesUpdate/" << rels[i] << "\"\noutput = \"f" << i << "\"\n";
  return true;
}

bool MakeWorld() {
  World& w = TheWorld();
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zeph-bench-download-XXXXXX";
  if (!::mkdtemp(pattern.data())) return w.error = "no temporary folder", false;
  w.dir = pattern;
  uint64_t seed = 88172645463325252ull;
  for (const Case& c : {kBig, kSmall}) {
    const fs::path content = w.dir / (std::string("content-") + c.name);
    if (!MakeContent(c, content, seed, w.error)) return false;
    tools::PublishOptions o;
    o.content = content;
    o.out = w.dir / "www" / c.name;
    tools::PublishReport report;
    if (!tools::Publish(o, report, w.error)) return false;
    fs::remove_all(content);
  }
  w.server = std::make_unique<testsupport::NginxServer>(w.dir / "www");
  if (!w.server->ok()) return w.error = w.server->error(), false;
  for (const Case& c : {kBig, kSmall})
    if (!MakeCurlConfig(c, w.dir / "www" / c.name, w.error)) return false;
  ::sync();
  return true;
}

enum class Side { Update, Curl, FirstLaunch };

// The case's bundles a fetch left in `out`: under the data folder's store for zeph, as files for curl.
int BundlesIn(const Case& c, const fs::path& out, Side side) {
  int count = 0;
  std::error_code ec;
  if (side == Side::Curl) {
    for (const auto& e : fs::directory_iterator(out, ec)) count += e.is_regular_file() ? 1 : 0;
    return count - TheWorld().curlExtras[c.name];
  }
  for (const auto& e : fs::directory_iterator(out / "AssetBundles" / "Windows", ec))
    count += e.path().filename().string().starts_with("bench") ? 1 : 0;
  return count;
}

// One fetch of every file of the case into a fresh folder `out`.
bool Fetch(const Case& c, Side side, const fs::path& out) {
  fs::create_directories(out);
  switch (side) {
    case Side::Update:
      return benchsupport::RunZeph({"update", "--remote", BaseOf(c), "--data-dir", out.string()}) == 0;
    case Side::FirstLaunch:
      return benchsupport::RunZeph({"sim", "--matches", "1", "--frames", "1", "--seed", "3", "--remote", BaseOf(c),
                                    "--remote-node", "internal", "--data-dir", out.string()}) == 0;
    case Side::Curl: {
      const std::string command = "cd '" + out.string() + "' && curl -s -f --parallel --parallel-max " +
                                  std::to_string(kConnections) + " -K '" +
                                  (TheWorld().dir / (std::string(c.name) + ".curl")).string() + "' 2>/dev/null";
      return std::system(command.c_str()) == 0;
    }
  }
  return false;
}

void BM_Download(benchmark::State& state, const Case& c, Side side) {
  World& w = TheWorld();
  if (!w.server) {
    state.SkipWithError(("set-up: " + w.error).c_str());
    return;
  }
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = w.dir / ("out" + std::to_string(static_cast<int>(side)) + "-" + std::to_string(round++));
    state.ResumeTiming();
    bool ok = Fetch(c, side, out);
    state.PauseTiming();
    ok = ok && BundlesIn(c, out, side) == c.files;
    fs::remove_all(out);
    // Neither side pays for flushing what the set-up and earlier rounds left unwritten.
    ::sync();
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("the fetch failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * c.files * static_cast<int64_t>(c.size));
}

#define ZEPH_DOWNLOAD_BENCH(name, c, side) \
  BENCHMARK_CAPTURE(BM_Download, name, c, side)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond)
ZEPH_DOWNLOAD_BENCH(Big_update, kBig, Side::Update);
ZEPH_DOWNLOAD_BENCH(Big_curl, kBig, Side::Curl);
ZEPH_DOWNLOAD_BENCH(Big_first_launch, kBig, Side::FirstLaunch);
ZEPH_DOWNLOAD_BENCH(Small_update, kSmall, Side::Update);
ZEPH_DOWNLOAD_BENCH(Small_curl, kSmall, Side::Curl);
ZEPH_DOWNLOAD_BENCH(Small_first_launch, kSmall, Side::FirstLaunch);

// A download's cost is wall-clock: the ratios use the reporter's wall times.
class Ratios : public benchsupport::RatioReporter {
 protected:
  void PrintRatios() override {
    for (const Case& c : {kBig, kSmall}) {
      const std::string prefix = std::string("BM_Download/") + c.name;
      const double curl = Wall(prefix + "_curl");
      const double update = Wall(prefix + "_update");
      const double launch = Wall(prefix + "_first_launch");
      const double mb = c.files * static_cast<double>(c.size) / (1 << 20);
      if (curl > 0 && update > 0) {
        ReportGoal(std::string(c.name) + ": zeph update against curl --parallel, throughput", curl / update, 1.0,
                   false);
        std::printf("  %d x %zu KB: %.0f MB/s (%.0f ms) vs %.0f MB/s (%.0f ms), %d connections each\n", c.files,
                    c.size >> 10, mb / (update / 1e3), update, mb / (curl / 1e3), curl, kConnections);
      }
      if (update > 0 && launch > 0) {
        ReportGoal(std::string(c.name) + ": first launch to the first match frame against zeph update", launch / update,
                   1.3);
        std::printf("  %.0f ms vs %.0f ms\n", launch, update);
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
  if (!MakeWorld()) std::fprintf(stderr, "bench_download: cannot set up: %s\n", TheWorld().error.c_str());
  Ratios reporter;
  const int rc = benchsupport::RunWithRatios(argc, argv, reporter, 5);
  TheWorld().server.reset();
  std::error_code ec;
  if (!TheWorld().dir.empty()) fs::remove_all(TheWorld().dir, ec);
  return rc;
}
