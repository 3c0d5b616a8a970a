// Package files that are broken, hostile or too large are refused with a reason, never a crash.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/uikit/ui_system.h"
#include "tests/framework/console_capture.h"
#include "tests/support/temp_dir.h"

namespace platform::uikit {
namespace {

// Wraps component objects in a valid package header, so that a case is refused for its components
// and not for the header. An empty string gives an empty list, which is itself refused.
std::string Pkg(const std::string& components) {
  return R"({"format": "zeph-ui-package", "version": 1, "name": "x", "components": [)" + components + "]}";
}
// The smallest component that is accepted; the base for the cases that need a valid one.
const std::string kOk = R"({"name": "a", "size": [10, 10], "elements": []})";

TEST(PackageErrors, RefusesWhatIsNotAWholeValidPackage) {
  struct Case {
    const char* what;
    std::string text;
    const char* reason;  // part of the error
  };
  // Each text has one fault, and reason is a fragment of the expected error, so a package refused
  // for some other cause fails the test. The cycle is indirect, a holding b and b holding a. A
  // progress bar with min equal to max counts as a bad range, and a page of 0.5 must be refused,
  // not cut down to the valid 0.
  const Case cases[] = {
      {"not JSON", "{\"format\": ", "not valid JSON"},
      {"another format", R"({"format": "other", "version": 1, "name": "x", "components": []})", "format"},
      {"no components", Pkg(""), "components"},
      {"unknown kind", Pkg(R"({"name": "a", "size": [10, 10], "elements": [{"kind": "video", "name": "v", "rect": [0,0,1,1]}]})"), "video"},
      {"no rect", Pkg(R"({"name": "a", "size": [10, 10], "elements": [{"kind": "text", "name": "t"}]})"), "rect"},
      {"bad colour", Pkg(R"({"name": "a", "size": [10, 10], "elements": [{"kind": "graph", "name": "g", "rect": [0,0,1,1], "color": "red"}]})"), "colour"},
      {"gate on nothing", Pkg(R"({"name": "a", "size": [10, 10], "elements": [{"kind": "text", "name": "t", "rect": [0,0,1,1], "gate": {"controller": "c", "pages": [1]}}]})"), "unknown controller"},
      {"contains itself", Pkg(R"({"name": "a", "size": [10, 10], "elements": [{"kind": "component", "name": "n", "component": "b"}]},
                               {"name": "b", "size": [10, 10], "elements": [{"kind": "component", "name": "m", "component": "a"}]})"), "contains itself"},
      {"unknown nested", Pkg(R"({"name": "a", "size": [10, 10], "elements": [{"kind": "component", "name": "n", "component": "zz"}]})"), "names no component"},
      {"twice", Pkg(kOk + "," + kOk), "defined twice"},
      {"bad range", Pkg(R"({"name": "a", "size": [10, 10], "elements": [{"kind": "progress", "name": "p", "rect": [0,0,1,1], "min": 5, "max": 5}]})"), "max"},
      {"wrong type", Pkg(R"({"name": "a", "size": [10, 10], "elements": [{"kind": "text", "name": "t", "rect": [0,0,1,1], "text": 5}]})"), "text"},
      {"controller page", Pkg(R"({"name": "a", "size": [10, 10], "controllers": [{"name": "c", "pages": ["x"], "selected": 3}], "elements": []})"), "selects no page"},
      // No int holds it: refused before it is made an index (found by fuzzing; the cast was undefined).
      {"huge page", Pkg(R"({"name": "a", "size": [10, 10], "controllers": [{"name": "c", "pages": ["x"], "selected": 4.3e10}], "elements": []})"), "selects no page"},
      {"fractional page", Pkg(R"({"name": "a", "size": [10, 10], "controllers": [{"name": "c", "pages": ["x", "y"], "selected": 0.5}], "elements": []})"), "selects no page"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(Package::Parse(c.text, &error), nullptr) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  std::string error;
  // The counterpart to the refusals: the same header around a valid component parses, so the
  // header is not what fails above.
  EXPECT_NE(Package::Parse(Pkg(kOk), &error), nullptr) << error;
}

TEST(PackageErrors, NestingThatMultipliesElementsIsCapped) {
  // Each level holds the level below twice: 2^12 copies of one text at the bottom.
  std::string comps = R"({"name": "l0", "size": [1, 1], "elements": [{"kind": "text", "name": "t", "rect": [0,0,1,1]}]})";
  // Level i has two children, both of level i - 1. Counting nested components and texts, l1
  // expands to 4 elements, l2 to 10 and l12 to 12,286, though the file itself lists just 25. A
  // limit on file size or on listed elements would not notice this.
  for (int i = 1; i <= 12; ++i) {
    const std::string below = "l" + std::to_string(i - 1);
    // The raw string pieces close around the numbers; for i = 1 they give a component l1 with
    // children a and b, both made from l0.
    comps += R"(, {"name": "l)" + std::to_string(i) + R"(", "size": [1, 1], "elements": [{"kind": "component", "name": "a", "component": ")" +
             below + R"("}, {"kind": "component", "name": "b", "component": ")" + below + R"("}]})";
  }
  std::string error;
  EXPECT_EQ(Package::Parse(Pkg(comps), &error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST(PackageErrors, BuiltInPackageFilesAreReadWithCare) {
  testsupport::TempDir dir;
  const auto ui = dir.path() / "builtin" / "UI";
  std::filesystem::create_directories(ui / "folder.json");  // a folder where the file should be
  // One byte over the limit. The stream is a temporary and closes at the end of the statement, so
  // the file is complete on disk before AddPackage looks for it.
  std::ofstream(ui / "big.json") << std::string(Package::kMaxFileBytes + 1, ' ');
  std::ofstream(ui / "broken.json") << "{ not json";
  std::filesystem::create_directories(dir.path() / "outside");
  // A valid package outside the built-in folder. ../outside/p would lead to it from builtin, so a
  // refusal must come from the path and not from the contents.
  std::ofstream(dir.path() / "outside" / "p.json") << Pkg(kOk);
  // Created before the UiSystem, so that it catches each message the loads below write.
  frameworktest::ConsoleCapture console;
  UiSystem sys(dir.path());
  for (const char* path : {"UI/folder", "UI/big", "UI/broken", "UI/missing", "../outside/p", "/etc/passwd"})
    EXPECT_EQ(sys.AddPackage(path), nullptr) << path;
  // Six refused paths, one line each: a failure is neither silent nor reported twice.
  EXPECT_EQ(console.lines().size(), 6u);
  for (const auto& line : console.lines()) EXPECT_EQ(line.channel, engine::LogChannel::Error) << line.text;
  // x is the name written in outside/p.json, so finding it here would mean that the file had been
  // loaded after all.
  EXPECT_EQ(sys.CreateObject("x", "a"), nullptr);
}

TEST(PackageErrors, RemovingAPackageByPathOrNameForgetsBoth) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir.path() / "builtin" / "UI");
  // The file is found as UI/p while the package calls itself x, so the two keys differ and each
  // can be tested alone.
  std::ofstream(dir.path() / "builtin" / "UI" / "p.json") << Pkg(kOk);
  UiSystem sys(dir.path());
  auto first = sys.AddPackage("UI/p");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(sys.AddPackage("UI/p"), first) << "the same path again is the same package";
  // Removed by path, after which the name must be gone too.
  EXPECT_TRUE(sys.RemovePackage("UI/p"));
  EXPECT_EQ(sys.GetPackage("x"), nullptr);
  ASSERT_NE(sys.AddPackage("UI/p"), nullptr);
  // Now the other way round: removed by name, after which removing by path must find nothing.
  EXPECT_TRUE(sys.RemovePackage("x"));
  EXPECT_FALSE(sys.RemovePackage("UI/p"));
  EXPECT_NE(sys.AddPackage("UI/p"), first) << "read afresh after removal";
}

}  // namespace
}  // namespace platform::uikit
