// The event bus's broadcast against the plain loop it replaces: the same listeners called through
// a std::vector<std::function>. Two more rows for context: the keyed loop adds the one thing the
// plain loop lacks, finding the listeners by key in a std::unordered_map; the rotating row
// broadcasts eight keys in turn, so the store's last-found check never hits and every broadcast
// hashes its name. The ratios to the plain loop are printed after the table.

#include <benchmark/benchmark.h>

#include "bench/support/ratio_reporter.h"
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string_view>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/console.h"
#include "framework/core/event/app_event.h"
#include "framework/core/event/event_keys.h"
#include "framework/core/object_ref.h"

namespace {

using framework::AppEvent;
using framework::ObjectRef;

constexpr std::string_view kKey = framework::EventKeys::EVENT_UPDATE_SUCCESS_ON_GAMESTART;

std::int64_t g_sum = 0;

// The listener both sides call: reads the typed payload.
void Listen(const ObjectRef& payload) { g_sum += *payload.As<int>(); }

std::vector<std::function<void(const ObjectRef&)>> MakeListeners(int n) {
  std::vector<std::function<void(const ObjectRef&)>> listeners;
  for (int i = 0; i < n; ++i) listeners.emplace_back([](const ObjectRef& p) { Listen(p); });
  return listeners;
}

// A store with the system's keys and some more, so the lookup is not into a one-entry map.
void FillStore() {
  using namespace framework::EventKeys;
  for (std::string_view key : {KEY_REGISTER_EVENT, event_game_start_resources_update, Event_UI_Update_Complete,
                               event_ask_updateresoruces, Event_UI_Already_EnterGame, EVENT_UPDATESUCCESSONGAMING,
                               unload_asset, Interstital, performance_swith}) {
    AppEvent::AddEvent(key);
  }
  for (int i = 0; i < 40; ++i) AppEvent::AddEvent("1000" + std::to_string(i));
}

void BM_PlainLoop(benchmark::State& state) {
  auto listeners = MakeListeners(static_cast<int>(state.range(0)));
  const ObjectRef payload = ObjectRef::Of(1);
  for (auto _ : state) {
    for (const auto& listener : listeners) listener(payload);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(g_sum);
}

void BM_KeyedLoop(benchmark::State& state) {
  std::unordered_map<std::string, std::vector<std::function<void(const ObjectRef&)>>> byKey;
  for (int i = 0; i < 49; ++i) byKey["key" + std::to_string(i)];
  byKey[std::string(kKey)] = MakeListeners(static_cast<int>(state.range(0)));
  const std::string key(kKey);  // a std::string key cannot be searched with a string_view
  const ObjectRef payload = ObjectRef::Of(1);
  for (auto _ : state) {
    auto it = byKey.find(key);
    if (it != byKey.end()) {
      for (const auto& listener : it->second) listener(payload);
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(g_sum);
}

void BM_BroadCastEvent(benchmark::State& state) {
  AppEvent::Reset();
  FillStore();
  for (auto& listener : MakeListeners(static_cast<int>(state.range(0)))) {
    AppEvent::OnEvent(kKey, framework::MakeEventAction(std::move(listener)));
  }
  const ObjectRef payload = ObjectRef::Of(1);
  for (auto _ : state) {
    AppEvent::BroadCastEvent(kKey, payload);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(g_sum);
  AppEvent::Reset();
}

void BM_BroadCastEventRotating(benchmark::State& state) {
  AppEvent::Reset();
  FillStore();
  std::vector<std::string> keys;
  for (int k = 0; k < 8; ++k) {
    keys.push_back(std::string(kKey) + "_" + std::to_string(k));
    for (auto& listener : MakeListeners(static_cast<int>(state.range(0)))) {
      AppEvent::OnEvent(keys.back(), framework::MakeEventAction(std::move(listener)));
    }
  }
  const ObjectRef payload = ObjectRef::Of(1);
  std::size_t next = 0;
  for (auto _ : state) {
    AppEvent::BroadCastEvent(keys[next], payload);
    next = (next + 1) & 7;
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(g_sum);
  AppEvent::Reset();
}

BENCHMARK(BM_PlainLoop)->Arg(1)->Arg(10);
BENCHMARK(BM_KeyedLoop)->Arg(1)->Arg(10);
BENCHMARK(BM_BroadCastEvent)->Arg(1)->Arg(10);
BENCHMARK(BM_BroadCastEventRotating)->Arg(1)->Arg(10);

// Prints the usual table, then the broadcast / plain-loop ratios measured in this run. Each side's
// time is its fastest repetition: on a shared, noisy machine the minimum is the steadiest figure.
class Ratios final : public benchsupport::RatioReporter {
 protected:
  void PrintRatios() override {
    for (const char* n : {"1", "10"}) {
      const double base = Get(std::string("BM_PlainLoop/") + n);
      const double keyed = Get(std::string("BM_KeyedLoop/") + n);
      const double rotating = Get(std::string("BM_BroadCastEventRotating/") + n);
      if (base <= 0) continue;
      if (keyed > 0) std::printf("keyed loop to %s listener(s): %.2fx the plain loop\n", n, keyed / base);
      if (rotating > 0) std::printf("rotating keys to %s listener(s): %.2fx the plain loop\n", n, rotating / base);
    }
    // The goal: a broadcast by name within a few times of the plain call.
    const double plain1 = Get("BM_PlainLoop/1");
    if (plain1 > 0)
      ReportGoal("string-keyed broadcast to 1 listener / plain call", Get("BM_BroadCastEvent/1") / plain1, 3.0);
  }

};

}  // namespace

int main(int argc, char** argv) {
  Ratios reporter;
  return benchsupport::RunWithRatios(argc, argv, reporter, 7);
}
