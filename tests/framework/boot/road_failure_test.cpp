// Every failure of the update road, played by a hostile server (the cpp-httplib fault server serving
// a real publication with one file spoiled): the start-up enters with what is stored and packaged,
// soon, and its report names what failed.

#include <gtest/gtest.h>

#include <functional>

#include "framework/core/frame_define.h"
#include "platform/io/gzip.h"
#include "tests/framework/boot/boot_rig.h"
#include "tests/support/servers/fault_server.h"

namespace {

namespace fs = std::filesystem;
using boottest::BootFolders;
using boottest::Launch;
using framework::FrameDefine;
using testsupport::Fault;
using testsupport::FaultServer;

// Serves every file of the publication under its path.
void ServeFolder(FaultServer& server, const fs::path& pub) {
  for (const auto& e : fs::recursive_directory_iterator(pub))
    if (e.is_regular_file()) server.Serve("/" + fs::relative(e.path(), pub).string(), boottest::Read(e.path()));
}

std::string Reasons(const framework::StartupReport& r) {
  std::string all;
  for (const auto& [name, reason] : r.refused) all += name + ": " + reason + "\n";
  return all;
}

// Frames of 1/60 s until the start-up ends; while it waits for the server each frame also takes
// at least its 1/60 s of real time, so that game time is never behind the transfers.
bool RunPaced(Launch& l, double limitSeconds = 30) {
  const auto start = std::chrono::steady_clock::now();
  while (!l.finished()) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > limitSeconds) return false;
    const auto frameStart = std::chrono::steady_clock::now();
    l.Frame();
    if (l.flow().waitingForNetwork()) std::this_thread::sleep_until(frameStart + std::chrono::microseconds(16667));
  }
  return true;
}

TEST(RoadFailure, AnyFailureOfTheRoadEntersWithStoredContentWithinSecondsAndSaysWhatFailed) {
  const std::string root = "/ZEPH/GameResourcesUpdate";
  const std::string list = root + "/AssetBundles/Dev/Windows/version.bytes";
  const std::string module = root + "/Code/1/Hotfix.bytes";
  const std::string database = root + "/Database/1/RnDatabase.db";
  std::string moduleSize;
  {
    BootFolders f;
    f.Publish();
    moduleSize = std::to_string(fs::file_size(f.pub() / module.substr(1)));
  }
  struct Case {
    const char* name;
    std::string path;
    std::function<void(FaultServer&, const std::string& path, const std::string& bytes)> spoil;
    std::string refusedText;  // in the report's reasons
  };
  auto with = [](Fault fault) {
    return [fault](FaultServer& s, const std::string& path, const std::string& bytes) { s.Serve(path, bytes, fault); };
  };
  auto bytes = [](std::string served) {
    return [served](FaultServer& s, const std::string& path, const std::string&) { s.Serve(path, served); };
  };
  const Case cases[] = {
      {"list 500", list, with(Fault::WrongStatus), "version.bytes"},
      {"list bad bytes", list, with(Fault::WrongBytes), "version.bytes"},
      {"list of another hash", list, bytes(platform::GzipDeflate(R"({"AssetBundleVersionItems": []})")), "version.bytes"},
      {"list bomb", list, bytes(platform::GzipDeflate(std::string(80u << 20, ' '))), "version.bytes"},
      {"list truncated", list, with(Fault::Truncate), "version.bytes"},
      {"module 404", module,
       [](FaultServer& s, const std::string& path, const std::string& b) { s.Serve(path, b, Fault::WrongStatus, 404); },
       "Hotfix.bytes"},
      {"module truncated", module, with(Fault::Truncate), "Hotfix.bytes"},
      // Cut at the size the record signs, not at a cap of its own.
      {"module endless", module, with(Fault::Endless), "Hotfix.bytes下载失败[200] body longer than " + moduleSize},
      {"database reset", database, with(Fault::Reset), "RnDatabase.db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BootFolders f;
    f.Publish();
    FaultServer server;
    ASSERT_TRUE(server.ok());
    ServeFolder(server, f.pub());
    c.spoil(server, c.path, boottest::Read(f.pub() / c.path.substr(1)));
    Launch l(f, server.BaseUrl());
    l.eng().prefs().SetString(FrameDefine::KEY_REMOTE_NODE_ROOT, l.InternalRoot());
    l.Start();
    ASSERT_TRUE(RunPaced(l)) << "the start-up is still waiting";
    const auto& r = l.report();
    EXPECT_TRUE(r.entered) << r.tip;
    EXPECT_FALSE(r.stopped);
    EXPECT_NE(Reasons(r).find(c.refusedText), std::string::npos) << Reasons(r);
    EXPECT_LT(l.simulated(), 5.0) << "game seconds to enter";
    EXPECT_GE(server.Hits(c.path), 1);
    l.Frame();
    EXPECT_TRUE(l.InMatchScene());
  }
}

}  // namespace
