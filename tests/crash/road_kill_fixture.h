#pragma once
// The kill tests of the update road: a publication served by nginx from the test's folder, and
// one command of `zeph` over a data folder, run to its end or killed with SIGKILL after a delay.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/crash/child_process.h"
#include "tests/support/servers/nginx_server.h"
#include "tests/support/temp_dir.h"
#include "tools/publish/publisher.h"

namespace crashtest {

class RoadKillFixture : public testing::Test {
 protected:
  // The command line of one run over `data`.
  virtual std::vector<std::string> Command(const std::filesystem::path& data) const = 0;

  // Publishes `content` into out/ (stamped `published` when given) and, the first time, starts
  // nginx over it.
  void Publish(const std::filesystem::path& content, const std::string& published = {}) {
    tools::PublishOptions publish;
    publish.content = content;
    publish.out = dir_.path() / "out";
    publish.builtin = std::filesystem::path(ZEPH_SOURCE_DIR) / "content" / "builtin";
    publish.validForSeconds = 10ll * 365 * 24 * 3600;  // the child runs on the real clock
    if (!published.empty()) publish.published = published;
    tools::PublishReport report;
    std::string error;
    ASSERT_TRUE(tools::Publish(publish, report, error)) << error;
    if (nginx_) return;
    nginx_ = std::make_unique<testsupport::NginxServer>(dir_.path() / "out");
    ASSERT_TRUE(nginx_->ok()) << nginx_->error();
  }

  // Starts one run; its standard error goes to a fresh run.err.
  bool Start(ChildProcess& child, const std::filesystem::path& data) {
    std::filesystem::remove(errFile());
    return child.Start(Command(data), errFile());
  }
  // A whole run: its exit status.
  int RunToEnd(const std::filesystem::path& data) {
    ChildProcess child;
    if (!Start(child, data)) return -2;
    return child.Wait(std::chrono::seconds(90));
  }
  // A run killed `delayUs` microseconds after its start.
  void RunKilled(const std::filesystem::path& data, long delayUs) {
    ChildProcess child;
    ASSERT_TRUE(Start(child, data)) << child.error();
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    child.Kill();
  }
  std::filesystem::path errFile() const { return dir_.path() / "run.err"; }

  // KillCount(fallback) runs over the folder data/, each killed at a random moment (seeded) of a
  // run that takes about `runUs`: `prepare` fills the fresh folder first, `check` looks at it after
  // the kill (`where` names the kill in messages). Stops at the first failure; answers the kills.
  int KillAtRandomMoments(int fallback, long long runUs, const std::function<void(const std::filesystem::path&)>& prepare,
                          const std::function<void(const std::filesystem::path&, const std::string&)>& check) {
    const unsigned seed = Seed();
    const int kills = KillCount(fallback);
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delayUs(0, static_cast<long>(runUs + runUs / 5));
    for (int k = 0; k < kills && !HasFailure(); ++k) {
      const long delay = delayUs(random);
      const std::string where =
          "kill " + std::to_string(k) + " after " + std::to_string(delay) + " us (seed " + std::to_string(seed) + "): ";
      const std::filesystem::path data = dir_.path() / "data";
      std::filesystem::remove_all(data);
      if (prepare) prepare(data);
      RunKilled(data, delay);
      if (HasFatalFailure()) break;
      check(data, where);
    }
    return kills;
  }

  testsupport::TempDir dir_;
  std::unique_ptr<testsupport::NginxServer> nginx_;
};

}  // namespace crashtest
