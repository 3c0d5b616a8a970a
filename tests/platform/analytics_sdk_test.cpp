/*
 * Runs the analytics and attribution classes against an event recorder, and the settings loader
 * against files written to a temporary directory. Both SDK objects write through one shared
 * recorder, so their calls land in a single file as JSON lines in call order, which the tests read
 * back and parse. The recorder has to be opened before it writes; unopened, it still counts. The
 * settings tests load a file and then look at three things together: the returned flag, the error
 * text and the sections that can be reached afterwards.
 */
#include "platform/analytics/analytics_sdk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "platform/analytics/attribution_sdk.h"
#include "platform/analytics/event_recorder.h"
#include "platform/settings_file.h"
#include "platform/settings_sections.h"
#include "tests/support/temp_dir.h"

namespace {

// The sections the advertising layer reads, declared here as that layer does in the whole program.
[[maybe_unused]] const bool kAdsSectionsDeclared = platform::SettingsSections::Declare({"ads", "adNetwork"});

using nlohmann::json;

std::vector<json> ReadLines(const std::filesystem::path& file) {
  std::vector<json> lines;
  std::ifstream in(file);
  // The parser throws on text that is not complete JSON, so a line cut in half fails the test that
  // reads it. A file that cannot be opened gives an empty list.
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

// Returns the bytes unparsed, so a search covers the whole file whatever field a value might sit
// in. A missing file reads as an empty string, so callers must first establish that the file has
// content.
std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes over the console for as long as the object lives and hands it back on destruction. The
// sink captures `this`, so the object must stay where it was built.
class ConsoleLines {
 public:
  ConsoleLines()
      : previous_(engine::Console::SetSink([this](engine::LogChannel, std::string_view line) {
          std::lock_guard lock(mutex_);
          lines_.emplace_back(line);
        })) {}
  ~ConsoleLines() { engine::Console::SetSink(std::move(previous_)); }
  // Hands out a copy made under the lock, so the caller can walk the lines while more are being
  // logged.
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  // Declared last on purpose: its initialiser installs the sink, and a line logged from then on
  // needs the mutex and the list to exist already.
  engine::Console::Sink previous_;
};

TEST(AnalyticsSdkTest, EveryCallIsRecordedAsATimedJsonLineWithoutKeysInClear) {
  testsupport::TempDir dir;
  // The test does not create the `data` directory, so opening the recorder has to.
  const auto file = dir.path() / "data" / platform::EventRecorder::kFileName;
  platform::EventRecorder recorder;
  recorder.Open(file);
  platform::AnalyticsSdk analytics(recorder);
  platform::AttributionSdk attribution(recorder);

  analytics.Start("5f3a9c1e7b2d4068a1c3e5f7", "Android");
  analytics.SendEvent("IPU_Interstitial", "chuanshanjia ");
  attribution.SetDevKey("Zt7kQ2mXp9LwR4vNc8HsJd");
  attribution.SetAppId("com.zeph.tennis");
  attribution.Init("Zt7kQ2mXp9LwR4vNc8HsJd");
  attribution.TrackEvent("APP_START");

  // The recorder is still open here, so the lines must reach the file as they are recorded and not
  // at closing.
  const auto lines = ReadLines(file);
  // Six calls give four lines: setting the key and the app id writes none, and the app id then
  // appears in the line of Init. The check is fatal because the indexes below rely on it.
  ASSERT_EQ(lines.size(), 4u);
  for (const json& line : lines) EXPECT_TRUE(line.contains("time") && line["time"].is_string()) << line;
  EXPECT_EQ(lines[0]["type"], "start");
  EXPECT_EQ(lines[0]["channel"], "Android");
  EXPECT_EQ(lines[1]["id"], "IPU_Interstitial");
  // The trailing space belongs to the label and must come through untrimmed.
  EXPECT_EQ(lines[1]["label"], "chuanshanjia ");
  EXPECT_EQ(lines[2]["appId"], "com.zeph.tennis");
  EXPECT_EQ(lines[3]["sdk"], "attribution");
  EXPECT_EQ(lines[3]["name"], "APP_START");
  const std::string text = ReadText(file);
  EXPECT_EQ(text.find("5f3a9c1e7b2d4068a1c3e5f7"), std::string::npos);
  EXPECT_EQ(text.find("Zt7kQ2mXp9LwR4vNc8HsJd"), std::string::npos);
  // The recorder counts lines of both SDKs, two from each. The SDKs' own counters leave out Start
  // and Init, hence 1 and 1.
  EXPECT_EQ(recorder.recorded(), 4u);
  EXPECT_EQ(analytics.eventsReceived(), 1u);
  EXPECT_EQ(attribution.eventsReceived(), 1u);
}

// The record stays within its size: full files move to .1, .2, … and the oldest goes; every file
// holds whole lines and the newest lines are in the file being written.
TEST(AnalyticsSdkTest, TheRecordRotatesAtItsSizeKeepingTheLastFiles) {
  testsupport::TempDir dir;
  const auto file = dir.path() / platform::EventRecorder::kFileName;
  platform::EventRecorder recorder;
  // Two kept files plus the one being written bound the record to 3 × 4096 = 12288 bytes.
  recorder.Open(file, {.maxBytes = 4096, .keepFiles = 2});
  platform::AnalyticsSdk analytics(recorder);
  // The index in the label is what lets the checks below see whether a line went missing at a
  // rotation.
  for (int i = 0; i < 300; ++i) analytics.SendEvent("IPU_Interstitial", "IPU" + std::to_string(i));
  recorder.Close();
  // `+=` appends to the file name itself; `/` would name an entry inside a directory.
  std::vector<std::filesystem::path> files = {file, std::filesystem::path(file) += ".1",
                                              std::filesystem::path(file) += ".2"};
  for (const auto& f : files) {
    SCOPED_TRACE(f.string());
    ASSERT_TRUE(std::filesystem::exists(f));
    EXPECT_LE(std::filesystem::file_size(f), 4096u);
    for (const json& line : ReadLines(f)) EXPECT_TRUE(line.contains("label"));
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(file) += ".3"));
  EXPECT_EQ(ReadLines(file).back()["label"], "IPU299");
  // If the current file holds 30 lines, they are IPU270 to IPU299, so the file before it must end
  // with 299 - 30 = IPU269.
  EXPECT_EQ(ReadLines(files[1]).back()["label"].get<std::string>(),
            "IPU" + std::to_string(299 - ReadLines(file).size())) << "no line lost between the files";
  // Reopened, it goes on counting the size already written.
  recorder.Open(file, {.maxBytes = 4096, .keepFiles = 2});
  // Were the size counted from zero after reopening, the old content plus these lines could pass
  // the limit.
  for (int i = 0; i < 40; ++i) analytics.SendEvent("IPU_Interstitial", "again");
  recorder.Close();
  EXPECT_LE(std::filesystem::file_size(file), 4096u);
}

TEST(AnalyticsSdkTest, TheSdkPrintsItsOwnLogOnlyOnceEnabled) {
  platform::EventRecorder recorder;  // not opened: counts, writes nothing
  platform::AnalyticsSdk analytics(recorder);
  ConsoleLines console;
  analytics.SendEvent("before", "x");
  EXPECT_TRUE(console.lines().empty());
  analytics.SetLogEnabled(true);
  analytics.SendEvent("after", "y");
  const auto lines = console.lines();
  // Fatal, because `back()` on an empty vector is undefined.
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("after"), std::string::npos);
  EXPECT_EQ(recorder.recorded(), 2u);
}

// Files that must not be read as settings: each is refused at once with a short reason, without
// hanging, reading without end or overflowing the stack.
TEST(SettingsFileTest, HostileFilesAreRefusedQuicklyAndBriefly) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "settings.json";
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* fault;
  };
  // Settings whose deepest value sits `levels` deep, the file's own object and its section counted.
  const auto nested = [](int levels) {
    // The outer object and the section take two levels, so nested(16) writes 14 arrays. `levels`
    // must be at least 2, or the cast turns a negative count into a huge one.
    const auto arrays = static_cast<size_t>(levels - 2);
    return R"({"adNetwork": {"fillRate": )" + std::string(arrays, '[') + std::string(arrays, ']') + "}}";
  };
  constexpr int kLimit = platform::SettingsFile::kMaxDepth;
  // The expected texts spell the depth limit out as 16, so a change to kMaxDepth must be made here
  // too. The huge file is valid JSON padded with spaces, which leaves its size as the sole ground
  // for refusal. Building the list creates no file; each `make` runs in its turn.
  const std::vector<Case> cases = {
      {"a pipe", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, "is not a regular file"},
      {"a link to an endless device",
       [&] { std::filesystem::create_symlink("/dev/zero", file); }, "is not a regular file"},
      {"a huge file",
       [&] { std::ofstream(file) << "{\"ads\": {}}" << std::string(platform::SettingsFile::kMaxBytes, ' '); },
       "is larger than"},
      {"a value nested 50 000 levels", [&] { std::ofstream(file) << nested(50000); }, "values nest deeper than 16 levels"},
      {"a value nested one level past the limit", [&] { std::ofstream(file) << nested(kLimit + 1); },
       "values nest deeper than 16 levels"},
      {"a misspelt section", [&] { std::ofstream(file) << R"({"adnetwork": {"showSeconds": 4}})"; },
       "unknown section \"adnetwork\" (did you mean \"adNetwork\"?)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The path must be cleared between cases. Opening a leftover pipe for writing would block with
    // no reader, and writing through a leftover link would go to the device. `remove` deletes the
    // link, not its target.
    std::filesystem::remove(file);
    c.make();
    platform::SettingsFile settings;
    std::string error;
    EXPECT_FALSE(settings.Load(file, error));
    EXPECT_NE(error.find(file.string() + ": " + c.fault), std::string::npos) << error;
    EXPECT_LT(error.size(), 200u);
  }
  // Nested exactly as deep as the limit is still settings.
  std::filesystem::remove(file);
  std::ofstream(file) << nested(kLimit);
  platform::SettingsFile atTheLimit;
  std::string error;
  EXPECT_TRUE(atTheLimit.Load(file, error)) << error;
  // A bad value is quoted briefly.
  nlohmann::json wide = nlohmann::json::array();
  // Each string is four characters of three UTF-8 bytes, so a cut at an arbitrary byte would often
  // split a character.
  for (int i = 0; i < 1000; ++i) wide.push_back("网球网球");
  const std::string excerpt = platform::SettingsFile::Excerpt(wide);
  EXPECT_LT(excerpt.size(), 50u);
  // `dump()` throws on invalid UTF-8, which turns a split character into a test failure.
  EXPECT_NO_THROW((void)nlohmann::json(excerpt).dump()) << "whole characters only";
}

TEST(SettingsFileTest, AnAbsentFileIsEmptySettingsAndABrokenOneIsReportedByName) {
  testsupport::TempDir dir;
  platform::SettingsFile settings;
  std::string error;
  // A missing file counts as success; `exists()` is what tells it apart from a file without
  // sections.
  EXPECT_TRUE(settings.Load(dir.path() / "settings.json", error));
  EXPECT_FALSE(settings.exists());
  EXPECT_EQ(settings.Section("ads"), nullptr);

  struct Case {
    const char* text;
    const char* fault;
  } cases[] = {
      {"{\"ads\": {", "not valid JSON"},
      {"[1, 2]", "must be a JSON object"},
      {"{\"ads\": 3}", "section \"ads\" must be a JSON object"},
  };
  for (const Case& c : cases) {
    const auto file = dir.path() / "settings.json";
    std::ofstream(file) << c.text;
    // Emptied so that a message left by the previous case cannot satisfy the checks of this one.
    error.clear();
    EXPECT_FALSE(settings.Load(file, error)) << c.text;
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    // A failed load must leave no section behind, even when the section's name was read and just
    // its value was wrong.
    EXPECT_EQ(settings.Section("ads"), nullptr);
  }

  // The same object has failed three times by now, so this also shows that a failure does not
  // spoil a later load.
  std::ofstream(dir.path() / "settings.json") << R"({"ads": {"applicationId": "x"}, "adNetwork": {}})";
  EXPECT_TRUE(settings.Load(dir.path() / "settings.json", error));
  ASSERT_NE(settings.Section("ads"), nullptr);
  EXPECT_EQ((*settings.Section("ads"))["applicationId"], "x");
}

}  // namespace
