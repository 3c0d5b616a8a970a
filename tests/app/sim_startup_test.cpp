// `zeph sim` starts through the boot scene, offline unless a remote is named, and reports it.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "app/headless_runner.h"
#include "tests/support/temp_dir.h"

namespace {

nlohmann::json RunJson(app::SimOptions o, int expectedExit = 0) {
  o.json = true;
  std::ostringstream out;
  EXPECT_EQ(app::RunHeadless(o, out), expectedExit);
  return nlohmann::json::parse(out.str(), nullptr, false);
}

TEST(SimStartup, OfflineByDefaultEntersWithThePackagedContentAndPlaysAsADirectStart) {
  testsupport::TempDir a, b;
  app::SimOptions o;
  o.matches = 1;
  o.seed = 9;
  o.dataDir = a.str();
  const auto booted = RunJson(o);
  ASSERT_TRUE(booted.contains("startup")) << booted.dump();
  const auto& s = booted["startup"];
  EXPECT_TRUE(s["entered"].get<bool>());
  EXPECT_EQ(s["node"], "");
  EXPECT_TRUE(s["downloaded"].empty());
  EXPECT_TRUE(s["refused"].empty());
  EXPECT_GT(s["seconds"].get<double>(), 0.0);

  o.dataDir = b.str();
  o.direct = true;
  auto direct = RunJson(o);
  EXPECT_FALSE(direct.contains("startup"));
  // The same seed plays the same match either way; only the wall clock differs.
  for (auto* j : {&direct, const_cast<nlohmann::json*>(&booted)}) {
    j->erase("wall_seconds");
    j->erase("startup");
  }
  EXPECT_EQ(direct, booted);
}

TEST(SimStartup, UnreachableRemoteFallsBackToTheStoredContent) {
  testsupport::TempDir dir;
  app::SimOptions o;
  o.matches = 1;
  o.dataDir = dir.str();
  o.remote = "http://127.0.0.1:1";  // nobody listens on port 1
  const auto j = RunJson(o);
  ASSERT_TRUE(j.contains("startup")) << j.dump();
  EXPECT_TRUE(j["startup"]["entered"].get<bool>());
  EXPECT_EQ(j["startup"]["node"], "china");
}

}  // namespace
