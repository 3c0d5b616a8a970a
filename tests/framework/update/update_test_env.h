#pragma once
// Shared by the update and resource-manager suites: a clean process state per test, a frame pump,
// and small builders of lists, bundles and publications.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/process_state.h"
#include "framework/core/event/app_event.h"
#include "framework/core/event/event_callbacks.h"
#include "framework/core/resources/resources_mgr_service.h"
#include "framework/core/update/asset_bundle_define.h"
#include "framework/core/update/asset_bundle_version.h"
#include "platform/io/bundle_writer.h"
#include "platform/io/gzip.h"
#include "platform/io/hashes.h"
#include "platform/io/timer_service.h"
#include "platform/main_thread_queue.h"

namespace updatetest {

// Every process-wide object fresh (queue, timers, event bus, resource manager…) before and after each test.
class CleanState : public testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() { engine::ProcessState::ResetAll(); }
};

// Runs frames (drain the main-thread queue, tick the timers with real seconds) until `done`;
// false after `timeoutSeconds`.
inline bool PumpUntil(const std::function<bool()>& done, double timeoutSeconds = 30) {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  auto last = start;
  while (!done()) {
    if (std::chrono::duration<double>(clock::now() - start).count() > timeoutSeconds) return false;
    const size_t ran = platform::MainThreadQueue::Instance().Drain();
    const auto now = clock::now();
    platform::TimerService::Instance().Tick(std::chrono::duration<double>(now - last).count());
    last = now;
    if (ran == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Runs exactly `frames` frames.
inline void PumpFrames(int frames) {
  for (int i = 0; i < frames; ++i) {
    platform::MainThreadQueue::Instance().Drain();
    platform::TimerService::Instance().Tick(1.0 / 60);
  }
}

// Counts broadcasts of one key for the life of the object.
class EventCounter {
 public:
  explicit EventCounter(std::string_view key)
      : receipt_(framework::AppEvent::OnEvent(key, framework::MakeEventAction([this](const framework::ObjectRef& p) {
          ++count_;
          payloads_.push_back(p);
        }))) {}
  ~EventCounter() { receipt_->Dispose(); }
  EventCounter(const EventCounter&) = delete;
  EventCounter& operator=(const EventCounter&) = delete;
  int count() const { return count_; }
  const std::vector<framework::ObjectRef>& payloads() const { return payloads_; }

 private:
  int count_ = 0;
  std::vector<framework::ObjectRef> payloads_;
  std::shared_ptr<framework::EventItemHandler> receipt_;
};

// The bytes of a bundle holding `assets` (path → content).
inline std::string BundleBytes(const std::vector<std::pair<std::string, std::string>>& assets) {
  platform::BundleWriter writer;
  for (const auto& [path, bytes] : assets) writer.Add(path, bytes);
  std::string out, error;
  EXPECT_TRUE(writer.Build(out, &error)) << error;
  return out;
}

// A list entry for `bytes` with its real hashes and size.
inline framework::AssetBundleVersionItem EntryFor(std::string name, const std::string& bytes,
                                                  framework::AssetPathType kind,
                                                  std::vector<std::string> assets = {}) {
  framework::AssetBundleVersionItem item;
  item.ItemName = std::move(name);
  item.MD5 = platform::Md5Hex(bytes);
  item.SHA256 = platform::Sha256Hex(bytes);
  item.AssetPathType = kind;
  item.size = static_cast<int64_t>(bytes.size());
  item.AssetsList = std::move(assets);
  return item;
}

inline std::string ListJson(std::vector<framework::AssetBundleVersionItem> items) {
  framework::AssetBundleVersion list;
  list.Count = static_cast<int64_t>(items.size());
  list.VersionNubmer = "1";
  list.AssetBundleVersionItems = std::move(items);
  return list.ToJson();
}

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace updatetest
