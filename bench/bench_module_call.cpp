// A call into the game-logic module against a plain C++ call doing the same work:
//
//   plain call     the frame forwarding's call of a C++ std::function<void()> that counts frames
//   module hook    the default module's frame hook (content/remote/module/hotfix.lua), entered
//                  through the loader and called as the frame forwarding calls it, under the
//                  sandbox's budgets
//
// Printed after the table: the hook's cost as a ratio to the plain call, and as a share of a
// 60 fps frame (goal: under 1%). The run fails when that goal is missed.

#include <benchmark/benchmark.h>

#include "bench/support/ratio_reporter.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/assets/builtin_assets.h"
#include "framework/boot/hotfix/faker_tools.h"
#include "framework/boot/hotfix/hotfix.h"
#include "framework/boot/hotfix/module_services.h"
#include "framework/core/event/app_event.h"
#include "platform/io/writable_store.h"

namespace {

constexpr double kFrameNs = 1e9 / 60.0;

int g_frames = 0;

__attribute__((noinline)) void CountFrame() { ++g_frames; }

void BM_PlainCall(benchmark::State& state) {
  std::function<void()> hook = CountFrame;
  benchmark::DoNotOptimize(hook);
  for (auto _ : state) {
    if (hook) hook();
    benchmark::ClobberMemory();
  }
}

// Enters the default module into a temporary store and keeps it entered for the benchmark.
class EnteredDefaultModule {
 public:
  EnteredDefaultModule() {
    char pattern[] = "/tmp/zeph_bench_module_XXXXXX";
    dir_ = mkdtemp(pattern);
    store_ = std::make_unique<platform::WritableStore>(dir_);
    framework::FakerTools::Instance().Init();
    std::ifstream in(engine::BuiltinAssets::DefaultRoot() / "remote/module/hotfix.lua", std::ios::binary);
    std::ostringstream image;
    image << in.rdbuf();
    store_->Write("wenli_c.webp", *framework::FakerTools::Instance().Faker(image.str()));

    framework::HotfixConfig config;
    config.store = store_.get();
    framework::Hotfix::Instance().Configure(config);
    framework::ModuleServices services;
    services.converLanguage = [] { return std::string("zh_cn"); };
    services.setLanguage = [](const std::string&, bool) {};
    services.loadScene = [](const std::string&) { return true; };
    framework::Hotfix::Instance().EnterWithRollback(services, std::nullopt,
                                                    [this](const framework::ModuleEnterReport& r) { entered_ = r.entered; });
  }
  ~EnteredDefaultModule() {
    framework::Hotfix::ResetForTests();
    framework::AppEvent::Reset();
    std::filesystem::remove_all(dir_);
  }
  bool entered() const { return entered_ && framework::Hotfix::Instance().FrameHook != nullptr; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<platform::WritableStore> store_;
  bool entered_ = false;
};

void BM_ModuleFrameHook(benchmark::State& state) {
  EnteredDefaultModule module;
  if (!module.entered()) {
    state.SkipWithError("the default module did not enter");
    return;
  }
  auto& hotfix = framework::Hotfix::Instance();
  for (auto _ : state) {
    if (hotfix.FrameHook) hotfix.FrameHook();
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_PlainCall);
BENCHMARK(BM_ModuleFrameHook);

class Ratios final : public benchsupport::RatioReporter {
 protected:
  void PrintRatios() override {
    const double plain = Get("BM_PlainCall");
    const double hook = Get("BM_ModuleFrameHook");
    if (plain <= 0 || hook <= 0) return;
    const double share = hook / kFrameNs * 100.0;
    const bool met = share < 1.0;
    Goal(met);
    std::printf("module frame hook: %.1fx the plain C++ call (%.1f ns against %.2f ns)\n", hook / plain, hook, plain);
    std::printf("module frame hook per 60 fps frame: %.4f%% (goal < 1%%: %s)\n", share, met ? "met" : "missed");
  }
};

}  // namespace

int main(int argc, char** argv) {
  Ratios reporter;
  return benchsupport::RunWithRatios(argc, argv, reporter);
}
