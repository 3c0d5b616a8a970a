// Round trips of 1 KB messages to the test game server's echo, over kcp and over tcp, on a loopback
// that drops 5% of the packets to and from the server's ports. The link lives in a network
// namespace of the benchmark's own (nftables), so the machine's network is untouched; without the
// right to make one (root) nothing is measured and the run says so.
//
// Each transport makes 20 warm-up round trips, then 400 measured ones, one at a time. Goal: the
// 99th percentile of kcp at most one third of tcp's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "framework/core/socket/message_writer.h"
#include "framework/core/socket/orvik_message_package.h"
#include "platform/net/network_manager.h"
#include "tests/platform/net/lossy_loopback.h"
#include "tools/game_server/game_server.h"

namespace {

constexpr int kWarmUp = 20;
constexpr int kMeasured = 400;
constexpr int kLossPercent = 5;

// One transport's result. measured stays false unless at least one round trip after the warm-up
// was answered, and the times mean nothing until it is true.
struct Figures {
  bool measured = false;
  double p50Ms = 0;
  double p99Ms = 0;
  int lost = 0;  // round trips that never came back (10 s each)
};
Figures g_tcp, g_kcp;
// Why nothing could be measured, shared by both benchmarks and empty while no set-up step has
// failed.
std::string g_skip;

// Sorts its own copy and picks one element without interpolating. With 400 values, p = 0.99 gives
// index 396, the 397th smallest; the min keeps p = 1 on the last element. The vector must not be
// empty, because size() - 1 would wrap around.
double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Runs server and client in one process inside the namespace callback, with the server's
// io_context on its own thread. A failed set-up leaves its reason in g_skip and returns figures
// with measured still false.
Figures Measure(bool kcp) {
  Figures figures;
  const std::string noNamespace = nettest::RunInOwnNetNamespace([&] {
    asio::io_context io;
    toolsgameserver::GameServer server(io, {});
    std::thread serverThread([&] { io.run(); });
    std::string reason;
    if (!nettest::DropOnPort(server.tcpPort(), kLossPercent, &reason) ||
        !nettest::DropOnPort(server.kcpPort(), kLossPercent, &reason)) {
      g_skip = reason;
    } else {
      platform::NetworkManager manager;
      std::mutex mutex;
      std::condition_variable changed;
      int connected = 0;
      int answers = 0;
      // Both handlers change their counter under the mutex, which the sending loop holds whenever
      // it isn't waiting, so no wake-up falls between its check and its wait.
      manager.events().connected.Subscribe([&](const platform::NetChannelPtr&) {
        std::lock_guard lock(mutex);
        ++connected;
        changed.notify_all();
      });
      manager.events().message.Subscribe([&](const platform::NetChannelPtr&, const std::vector<std::uint8_t>&) {
        std::lock_guard lock(mutex);
        ++answers;
        changed.notify_all();
      });
      const std::string address =
          std::string(kcp ? "kcp" : "tcp") + "://127.0.0.1:" + std::to_string(kcp ? server.kcpPort() : server.tcpPort());
      auto channel = manager.CreateChannel(address, std::make_unique<framework::OrvikMessagePackage>(), address);
      channel->Connect();
      framework::MessageWriter writer;
      writer.WriteBegin(1);
      writer.AddStr(std::string(1024 - 10, 'k'));  // 1 KB in all
      const auto message = *writer.Finish();
      const std::vector<std::uint8_t> bytes(message.begin(), message.end());
      std::vector<double> rtts;
      // Held through the whole loop; only wait_for lets go of it, and that is when the handlers
      // can count.
      std::unique_lock lock(mutex);
      changed.wait_for(lock, std::chrono::seconds(30), [&] { return connected > 0; });
      for (int i = 0; i < kWarmUp + kMeasured; ++i) {
        const int before = answers;
        const auto start = std::chrono::steady_clock::now();
        channel->Send(bytes);
        // A timed-out trip leaves no sample, so the percentiles cover answered trips only. Losses
        // during warm-up are counted in lost as well.
        if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return answers > before; })) {
          ++figures.lost;
          continue;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (i >= kWarmUp) rtts.push_back(ms);
      }
      // Released first so that a handler running during the disconnect can still take the mutex.
      lock.unlock();
      channel->Disconnect();
      if (!rtts.empty()) {
        figures.measured = true;
        figures.p50Ms = Percentile(rtts, 0.50);
        figures.p99Ms = Percentile(rtts, 0.99);
      }
    }
    // Reached whether or not the drop rules could be set: run() has to return before the join can
    // finish, and destroying a thread that is still joinable would terminate the process.
    io.stop();
    serverThread.join();
  });
  if (!noNamespace.empty()) g_skip = noNamespace;
  return figures;
}

void Report(benchmark::State& state, const Figures& f) {
  if (!f.measured) {
    state.SkipWithError(("not measured: " + (g_skip.empty() ? std::string("no answers") : g_skip)).c_str());
    return;
  }
  state.counters["p50_ms"] = f.p50Ms;
  state.counters["p99_ms"] = f.p99Ms;
  state.counters["lost"] = f.lost;
}

void BM_KcpRoundTrip1KbLossy(benchmark::State& state) {
  // The result goes to a global because PrintRatios needs both transports' figures after the
  // benchmarks have run.
  for (auto _ : state) g_kcp = Measure(true);
  Report(state, g_kcp);
}

void BM_TcpRoundTrip1KbLossy(benchmark::State& state) {
  for (auto _ : state) g_tcp = Measure(false);
  Report(state, g_tcp);
}

// A single iteration, since Measure makes all its round trips itself. The time in the table
// therefore covers set-up and warm-up too; the counters carry the latencies.
BENCHMARK(BM_KcpRoundTrip1KbLossy)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TcpRoundTrip1KbLossy)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond)->UseRealTime();

class Ratios final : public benchsupport::RatioReporter {
 protected:
  void PrintRatios() override {
    if (!g_kcp.measured || !g_tcp.measured) {
      std::printf("bench_kcp: nothing measured: %s\n", g_skip.empty() ? "no answers" : g_skip.c_str());
      return;
    }
    std::printf("round trip of 1 KB through a %d%% lossy loopback: kcp p50 %.2f ms, p99 %.2f ms; tcp p50 %.2f ms, p99 %.2f ms\n",
                kLossPercent, g_kcp.p50Ms, g_kcp.p99Ms, g_tcp.p50Ms, g_tcp.p99Ms);
    std::printf("kcp p50 / tcp p50: %.2f\u00d7\n", g_kcp.p50Ms / g_tcp.p50Ms);
    const double r = g_kcp.p99Ms / g_tcp.p99Ms;
    // Compared unrounded: 33.4 ms against 100 ms prints as 0.33 and still misses.
    const bool met = r <= 1.0 / 3.0;
    Goal(met);
    std::printf("kcp p99 / tcp p99: %.2f\u00d7 (goal 0.33\u00d7: %s)\n", r, met ? "met" : "missed");
  }
};

}  // namespace

int main(int argc, char** argv) {
  Ratios reporter;
  return benchsupport::RunWithRatios(argc, argv, reporter, 1);
}
