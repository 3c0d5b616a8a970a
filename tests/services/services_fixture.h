#pragma once
// A fresh engine in its own data folder and fresh process-wide advertising and analytics
// services: the network on a stepped clock (0.5 s loads; full-screen adverts close themselves
// after 3 s; the video takes 2 s), the analytics day clock set by the test, console lines captured.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/console.h"
#include "engine/scene/engine.h"
#include "platform/ads/ad_network.h"
#include "platform/analytics/event_recorder.h"
#include "platform/main_thread_queue.h"
#include "services/ads/ads_manager.h"
#include "services/ads/ads_setup.h"
#include "services/analytics/analytics_manager.h"
#include "tests/support/temp_dir.h"

namespace servicestest {


inline engine::EngineOptions EngineIn(const std::filesystem::path& dir) {
  engine::EngineOptions options;
  options.dataDir = dir;
  return options;
}

class ServicesFixture : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  ServicesFixture() : engine_(EngineIn(dir_.path())) {}

  void SetUp() override { Configure(SteppedNetwork()); }
  void TearDown() override { services::AdsSetup::Shutdown(); }

  static platform::AdNetworkConfig SteppedNetwork() {
    platform::AdNetworkConfig c;
    c.steppedClock = true;
    c.loadLatencySeconds = 0.5;
    c.showSeconds = 3.0;
    c.videoSeconds = 2.0;
    return c;
  }

  void Configure(const platform::AdNetworkConfig& network) {
    services::AdsSetup::Options options;
    options.dataDir = dir_.path();
    options.network = network;
    std::string error;
    ASSERT_TRUE(services::AdsSetup::Configure(options, error)) << error;
    services::AnalyticsManager::Options analytics;
    analytics.clock = [this] { return now_; };
    services::AnalyticsManager::Install(std::move(analytics));
  }

  // The start of a match scene: the advertising, then the analytics SDK.
  static void StartSdks() {
    services::AdsManager::Inst().StartSdk();
    services::AnalyticsManager::Inst().StartSdk();
  }

  // Frames of 1/60 s as the app runs them: the network's time, the main-thread queue, the engine.
  void Run(double seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) {
      services::AdsSetup::Pump(kFrame);
      engine_.RunFrame(kFrame);
    }
  }

  // The analytics events recorded so far, as (id, label).
  std::vector<std::pair<std::string, std::string>> AnalyticsEvents() const {
    std::vector<std::pair<std::string, std::string>> events;
    std::ifstream in(dir_.path() / platform::EventRecorder::kFileName);
    for (std::string line; std::getline(in, line);) {
      const auto record = nlohmann::json::parse(line);
      if (record["sdk"] == "analytics" && record["type"] == "event")
        events.emplace_back(record["id"].get<std::string>(), record["label"].get<std::string>());
    }
    return events;
  }

  std::vector<std::string> ConsoleLines() const {
    std::lock_guard lock(consoleMutex_);
    return console_;
  }
  bool Logged(std::string_view text) const {
    for (const std::string& line : ConsoleLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  static std::chrono::local_seconds At(int y, unsigned m, unsigned d, int hour, int minute) {
    return std::chrono::local_days{std::chrono::year{y} / m / d} + std::chrono::hours{hour} +
           std::chrono::minutes{minute};
  }

  testsupport::TempDir dir_;
  engine::Engine engine_;
  std::chrono::local_seconds now_ = At(2024, 3, 9, 10, 0);
  platform::AdNetwork& network_ = platform::AdNetwork::Instance();

 private:
  mutable std::mutex consoleMutex_;
  std::vector<std::string> console_;
  engine::Console::Sink previousSink_ = engine::Console::SetSink([this](engine::LogChannel, std::string_view line) {
    std::lock_guard lock(consoleMutex_);
    console_.emplace_back(line);
  });

 public:
  ~ServicesFixture() override { engine::Console::SetSink(std::move(previousSink_)); }
};

}  // namespace servicestest
