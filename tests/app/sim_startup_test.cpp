// `zeph sim` starts through the boot scene, offline unless a remote is named, and reports it.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_runner.h"
#include "app/module_extensions.h"
#include "framework/core/event/app_event.h"
#include "platform/io/packaged_files.h"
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

// The loading tips the packaged game database holds for a language.
std::vector<std::string> PackagedTips(const std::string& language) {
  std::vector<std::string> tips;
  const auto file = platform::PackagedFiles::DefaultRoot() / "PreloadData" / "b.bytes";
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT text FROM tips WHERE lang = ?", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, language.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(st) == SQLITE_ROW) tips.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return tips;
}

// The default module reads the game database it was given (the first-run copy) and puts one of its
// tips, in the game's language, on the loading page.
TEST(SimStartup, TheModuleShowsATipOfTheGameDatabase) {
  const auto tips = PackagedTips("zh_cn");
  ASSERT_FALSE(tips.empty()) << "the packaged database has no zh_cn tips";
  std::vector<std::string> shown;
  testsupport::TempDir dir;
  app::SimOptions o;
  o.matches = 1;
  o.dataDir = dir.str();
  // The run clears the event bus when it ends; the listener only has to hear the start-up.
  framework::AppEvent::OnEvent(app::ModuleExtensions::kShowTipsEvent,
                               framework::MakeEventAction([&](const framework::ObjectRef& p) {
                                 if (const auto* t = p.As<std::string>()) shown.push_back(*t);
                               }));
  RunJson(o);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(std::find(tips.begin(), tips.end(), shown[0]), tips.end()) << shown[0];
}

}  // namespace
