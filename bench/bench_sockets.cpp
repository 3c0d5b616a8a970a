// The game server and the kcp transport against real peers written apart from the project (the Go
// library and a Go echo server, built here from Debian's packaged sources), in one run:
//   tcp echo   64-byte messages, one in flight per connection, over 10, 100 and 1000 connections:
//              zeph-game-server against a Go echo server held to one core. Goal: at least 0.8x its
//              answers per second and a 99th-percentile round trip within 1.5x.
//   kcp        100 sessions of 20 one-at-a-time round trips of 1 KB, and 100 messages of 14.7 KB in
//              flight at once, at 0, 1, 5 and 20% loss (nftables in a network namespace of the
//              benchmark's own): our channel to our server against the Go library's client to its
//              server, five runs of each. Goal: every run completes, and our p99 (the median of the
//              runs') is within 1.2x the Go library's.
//   memory     the server's resident size after 1000 idle connections came and went: within 10% of
//              where it started.
//   soak       ZEPH_SOAK_SECONDS (120 by default) of tcp connections and kcp sessions coming and
//              going: the resident size of the last third of the run within 10% of the first third's.
// Without go, the Go kcp sources or the right to make a network namespace, what needs them is
// skipped and the run says why.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "bench/support/tcp_echo_load.h"
#include "framework/core/socket/orvik_message_package.h"
#include "platform/net/network_manager.h"
#include "tests/framework/socket/echo_message.h"
#include "tests/framework/socket/game_server_process.h"
#include "tests/platform/net/go_peer.h"
#include "tests/platform/net/lossy_loopback.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

testsupport::TempDir& Scratch() {
  static testsupport::TempDir dir;
  return dir;
}

// The Go peer program, built once; empty path and a reason when it cannot be.
const std::filesystem::path& GoBinary(std::string* why) {
  static std::string error;
  static std::filesystem::path binary;
  static bool built = false;
  if (!built) {
    built = true;
    error = nettest::GoPeer::Build(Scratch().path() / "go", &binary);
    if (!error.empty()) binary.clear();
  }
  if (why) *why = error;
  return binary;
}

bool StartServer(sockettest::GameServerProcess& server, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"--quiet", "--max-connections", "100000"};
  args.insert(args.end(), extra.begin(), extra.end());
  static int n = 0;
  return server.Start(Scratch().path() / ("server" + std::to_string(++n) + ".log"), args);
}

// --- tcp echo ---

std::map<std::string, benchsupport::EchoFigures> g_echo;  // "ours/10", "go/10", ...

void BM_TcpEcho64(benchmark::State& state, bool ours) {
  const auto connections = static_cast<std::size_t>(state.range(0));
  std::mt19937 random(1);
  const Bytes message = sockettest::EchoPair(64, random).first;
  benchsupport::EchoFigures figures;
  for (auto _ : state) {
    if (ours) {
      sockettest::GameServerProcess server;
      if (!StartServer(server)) return state.SkipWithError("zeph-game-server did not start");
      figures = benchsupport::RunEchoLoad(server.tcpPort, connections, message, 500ms, 2000ms);
    } else {
      std::string why;
      const auto& binary = GoBinary(&why);
      if (binary.empty()) return state.SkipWithError(("no Go peer: " + why).c_str());
      nettest::GoPeer echo;
      const auto port = echo.Serve(binary, "tcp-echo", 0);
      if (!port) return state.SkipWithError("the Go echo server did not start");
      figures = benchsupport::RunEchoLoad(*port, connections, message, 500ms, 2000ms);
    }
  }
  if (!figures.ok) return state.SkipWithError("the echo broke off");
  g_echo[std::string(ours ? "ours/" : "go/") + std::to_string(connections)] = figures;
  state.counters["answers_per_s"] = figures.perSecond;
  state.counters["p50_us"] = figures.p50Us;
  state.counters["p99_us"] = figures.p99Us;
}

// --- kcp ---

struct KcpFigures {
  bool measured = false;
  int completed = 0;
  int sessions = 0;
  double p50Us = 0;
  double p99Us = 0;
};
std::map<std::string, KcpFigures> g_kcp;  // "ours/pipelined/5", "go/sessions/0", ...
std::string g_kcpSkip;

// Our channels against our server: `sessions` channels, each with `messages` echo requests of
// `size` bytes, one at a time or all at once.
KcpFigures OurKcpLoad(std::uint16_t port, int sessions, int messages, std::size_t size, bool pipelined) {
  using Clock = std::chrono::steady_clock;
  KcpFigures figures;
  figures.sessions = sessions;
  platform::NetworkManager manager;
  std::mutex mutex;
  std::condition_variable changed;
  std::mt19937 random(5);
  const Bytes request = sockettest::EchoPair(size, random).first;
  std::vector<platform::NetChannelPtr> channels;
  std::map<std::string, int> index;
  std::vector<std::vector<Clock::time_point>> sent(static_cast<std::size_t>(sessions));
  std::vector<int> answered(static_cast<std::size_t>(sessions), 0);
  std::vector<double> rtts;
  bool failed = false;
  manager.events().message.Subscribe([&](const platform::NetChannelPtr& channel, const Bytes&) {
    const auto now = Clock::now();
    std::lock_guard lock(mutex);
    const auto s = static_cast<std::size_t>(index[channel->name()]);
    const auto m = static_cast<std::size_t>(answered[s]++);
    rtts.push_back(std::chrono::duration<double, std::micro>(now - sent[s][m]).count());
    if (answered[s] == messages) ++figures.completed;
    if (!pipelined && answered[s] < messages) {
      sent[s].push_back(Clock::now());
      channel->Send(request);
    }
    changed.notify_all();
  });
  manager.events().error.Subscribe([&](const platform::NetChannelPtr&, const platform::NetError&) {
    std::lock_guard lock(mutex);
    failed = true;
    changed.notify_all();
  });
  {
    std::lock_guard lock(mutex);
    for (int s = 0; s < sessions; ++s) {
      const std::string name = "session " + std::to_string(s);
      index[name] = s;
      auto channel = manager.CreateChannel(name, std::make_unique<framework::OrvikMessagePackage>(),
                                           "kcp://127.0.0.1:" + std::to_string(port));
      channel->Connect();
      channels.push_back(channel);
      const int first = pipelined ? messages : 1;
      for (int m = 0; m < first; ++m) {
        sent[static_cast<std::size_t>(s)].push_back(Clock::now());
        channel->Send(request);
      }
    }
  }
  std::unique_lock lock(mutex);
  changed.wait_for(lock, 120s, [&] { return figures.completed == sessions || failed; });
  figures.measured = true;
  figures.p50Us = benchsupport::PercentileOf(rtts, 0.50);
  figures.p99Us = benchsupport::PercentileOf(rtts, 0.99);
  lock.unlock();
  for (auto& channel : channels) channel->Disconnect();
  return figures;
}

KcpFigures GoKcpLoad(const std::filesystem::path& binary, int sessions, int messages, std::size_t size, bool pipelined,
                     int loss, std::string* skip) {
  KcpFigures figures;
  figures.sessions = sessions;
  nettest::GoPeer server;
  const auto port = server.Serve(binary, "kcp-echo", 0);
  if (!port) {
    *skip = "the Go kcp echo server did not start";
    return figures;
  }
  if (loss > 0 && !nettest::DropOnPort(*port, loss, skip)) return figures;
  nettest::GoPeer client;
  if (!client.Dial(binary, "kcp-load", *port,
                   {std::to_string(sessions), std::to_string(messages), std::to_string(size), pipelined ? "1" : "0"})) {
    *skip = "the Go kcp client did not start";
    return figures;
  }
  const auto line = client.process().ReadLine(180s);
  if (!line || line->rfind("done ", 0) != 0) return figures;
  std::istringstream fields(line->substr(5));
  fields >> figures.completed >> figures.p50Us >> figures.p99Us;
  figures.measured = true;
  return figures;
}

void BM_Kcp(benchmark::State& state, bool ours, bool pipelined) {
  const int loss = static_cast<int>(state.range(0));
  const int sessions = pipelined ? 1 : 100;
  const int messages = pipelined ? 100 : 20;
  const std::size_t size = pipelined ? 14700 : 1024;
  // One run of 100 messages is a small sample on a shared machine: the figure is the median of
  // kRuns runs' 99th percentiles, and every run must complete.
  constexpr int kRuns = 5;
  KcpFigures figures;
  std::vector<double> p50s, p99s;
  int completed = sessions;
  std::string skip;
  for (auto _ : state) {
    std::string why;
    const auto& binary = GoBinary(&why);
    if (!ours && binary.empty()) return state.SkipWithError(("no Go peer: " + why).c_str());
    for (int run = 0; run < kRuns && skip.empty(); ++run) {
      const std::string noNamespace = nettest::RunInOwnNetNamespace([&] {
        if (!ours) {
          figures = GoKcpLoad(binary, sessions, messages, size, pipelined, loss, &skip);
          return;
        }
        sockettest::GameServerProcess server;
        if (!StartServer(server)) {
          skip = "zeph-game-server did not start";
          return;
        }
        if (loss > 0 && !nettest::DropOnPort(server.kcpPort, loss, &skip)) return;
        figures = OurKcpLoad(server.kcpPort, sessions, messages, size, pipelined);
      });
      if (!noNamespace.empty()) skip = noNamespace;
      if (!skip.empty() || !figures.measured) break;
      completed = std::min(completed, figures.completed);
      p50s.push_back(figures.p50Us);
      p99s.push_back(figures.p99Us);
    }
  }
  if (!p99s.empty()) {
    figures.completed = completed;
    figures.p50Us = benchsupport::PercentileOf(p50s, 0.5);
    figures.p99Us = benchsupport::PercentileOf(p99s, 0.5);
  }
  if (!skip.empty()) {
    g_kcpSkip = skip;
    return state.SkipWithError(skip.c_str());
  }
  if (!figures.measured) return state.SkipWithError("no figures");
  g_kcp[std::string(ours ? "ours/" : "go/") + (pipelined ? "pipelined/" : "sessions/") + std::to_string(loss)] = figures;
  state.counters["completed"] = figures.completed;
  state.counters["p50_ms"] = figures.p50Us / 1000;
  state.counters["p99_ms"] = figures.p99Us / 1000;
}

// --- memory ---

double g_idleMemoryRatio = 0;
long g_idleKb[4] = {0, 0, 0, 0};  // start, most with 1000 idle, after the first wave, after the second

void BM_IdleConnectionsComeAndGo(benchmark::State& state) {
  for (auto _ : state) {
    sockettest::GameServerProcess server;
    if (!StartServer(server)) return state.SkipWithError("zeph-game-server did not start");
    std::mt19937 random(2);
    const Bytes message = sockettest::EchoPair(64, random).first;
    // Warm: a little traffic, so the start counts what a working server holds.
    benchsupport::RunEchoLoad(server.tcpPort, 10, message, 0ms, 300ms);
    g_idleKb[0] = sockettest::ResidentKb(server.process.pid());
    // Two waves: the first shows what comes back, the second that nothing is kept twice.
    for (int wave = 0; wave < 2; ++wave) {
      std::vector<int> idle = benchsupport::OpenConnections(server.tcpPort, 1000);
      std::this_thread::sleep_for(500ms);
      g_idleKb[1] = std::max(g_idleKb[1], sockettest::ResidentKb(server.process.pid()));
      for (int fd : idle)
        if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(2s);  // the server's sweep, once a second, gives memory back
      benchsupport::RunEchoLoad(server.tcpPort, 10, message, 0ms, 300ms);
      g_idleKb[2 + wave] = sockettest::ResidentKb(server.process.pid());
    }
  }
  g_idleMemoryRatio = static_cast<double>(g_idleKb[2]) / static_cast<double>(g_idleKb[0]);
  state.counters["start_kb"] = static_cast<double>(g_idleKb[0]);
  state.counters["idle_1000_kb"] = static_cast<double>(g_idleKb[1]);
  state.counters["after_kb"] = static_cast<double>(g_idleKb[2]);
  state.counters["after_again_kb"] = static_cast<double>(g_idleKb[3]);
}

// --- soak ---

double g_soakRatio = 0;
std::vector<long> g_soakKb;

void BM_Soak(benchmark::State& state) {
  const char* env = std::getenv("ZEPH_SOAK_SECONDS");
  const auto seconds = std::chrono::seconds(env ? std::max(10, std::atoi(env)) : 120);
  for (auto _ : state) {
    sockettest::GameServerProcess server;
    if (!StartServer(server, {"--idle-timeout-ms", "2000"})) return state.SkipWithError("zeph-game-server did not start");
    std::mt19937 random(3);
    const Bytes message = sockettest::EchoPair(64, random).first;
    g_soakKb.clear();
    const auto end = std::chrono::steady_clock::now() + seconds;
    while (std::chrono::steady_clock::now() < end) {
      // Connections that come, talk and go; kcp sessions that talk and are left to time out.
      benchsupport::RunEchoLoad(server.tcpPort, 100, message, 0ms, 500ms);
      OurKcpLoad(server.kcpPort, 10, 10, 1024, false);
      g_soakKb.push_back(sockettest::ResidentKb(server.process.pid()));
    }
  }
  if (g_soakKb.size() < 6) return state.SkipWithError("too few samples");
  const std::size_t third = g_soakKb.size() / 3;
  const long first = *std::max_element(g_soakKb.begin(), g_soakKb.begin() + static_cast<std::ptrdiff_t>(third));
  const long last = *std::max_element(g_soakKb.end() - static_cast<std::ptrdiff_t>(third), g_soakKb.end());
  g_soakRatio = static_cast<double>(last) / static_cast<double>(first);
  state.counters["first_third_kb"] = static_cast<double>(first);
  state.counters["last_third_kb"] = static_cast<double>(last);
  state.counters["samples"] = static_cast<double>(g_soakKb.size());
}

BENCHMARK_CAPTURE(BM_TcpEcho64, ours, true)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_TcpEcho64, go, false)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Kcp, ours_sessions, true, false)->Arg(0)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Kcp, go_sessions, false, false)->Arg(0)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Kcp, ours_pipelined, true, true)->Arg(0)->Arg(1)->Arg(5)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Kcp, go_pipelined, false, true)->Arg(0)->Arg(1)->Arg(5)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleConnectionsComeAndGo)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

class Ratios final : public benchsupport::RatioReporter {
 protected:
  void PrintRatios() override {
    for (const char* n : {"10", "100", "1000"}) {
      const auto ours = g_echo.find(std::string("ours/") + n);
      const auto go = g_echo.find(std::string("go/") + n);
      if (ours == g_echo.end() || go == g_echo.end()) {
        std::printf("tcp echo over %s connections: not measured\n", n);
        continue;
      }
      std::printf("tcp echo over %s connections: ours %.0f/s p99 %.0f us, Go %.0f/s p99 %.0f us\n", n,
                  ours->second.perSecond, ours->second.p99Us, go->second.perSecond, go->second.p99Us);
      ReportGoal("tcp echo throughput / Go's over " + std::string(n) + " connections",
                 ours->second.perSecond / go->second.perSecond, 0.8, false);
      ReportGoal("tcp echo p99 / Go's over " + std::string(n) + " connections", ours->second.p99Us / go->second.p99Us, 1.5);
    }
    for (const char* kind : {"sessions", "pipelined"}) {
      for (const char* loss : {"0", "1", "5", "20"}) {
        const auto ours = g_kcp.find(std::string("ours/") + kind + "/" + loss);
        const auto go = g_kcp.find(std::string("go/") + kind + "/" + loss);
        if (ours == g_kcp.end() && go == g_kcp.end()) continue;
        if (ours == g_kcp.end() || go == g_kcp.end()) {
          std::printf("kcp %s at %s%% loss: not measured (%s)\n", kind, loss, g_kcpSkip.c_str());
          continue;
        }
        const KcpFigures& o = ours->second;
        const KcpFigures& g = go->second;
        std::printf("kcp %s at %s%% loss (worst of 5 runs complete, median p99): ours %d/%d complete, p99 %.1f ms; "
                    "Go %d/%d complete, p99 %.1f ms\n",
                    kind, loss,
                    o.completed, o.sessions, o.p99Us / 1000, g.completed, g.sessions, g.p99Us / 1000);
        const bool complete = o.completed == o.sessions;
        Goal(complete);
        std::printf("kcp %s at %s%% loss: every run completes: %s\n", kind, loss, complete ? "met" : "missed");
        ReportGoal(std::string("kcp ") + kind + " p99 / Go's at " + loss + "% loss", o.p99Us / std::max(1.0, g.p99Us), 1.2);
      }
    }
    if (g_idleMemoryRatio > 0) {
      std::printf("server memory: %ld KB at start, %ld KB with 1000 idle connections, %ld KB after they went, %ld KB "
                  "after a second wave\n",
                  g_idleKb[0], g_idleKb[1], g_idleKb[2], g_idleKb[3]);
      ReportGoal("server memory after 1000 idle connections / at start", g_idleMemoryRatio, 1.10);
    }
    if (g_soakRatio > 0) ReportGoal("soak: resident size of the last third / the first third", g_soakRatio, 1.10);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Ratios reporter;
  return benchsupport::RunWithRatios(argc, argv, reporter, 1);
}
