/*
 * Checks how HTTP settings are read from a JSON settings file: one good section, the defaults, and
 * a row of bad values. Each case goes through a real file on disk, so loading and section reading
 * are tested together.
 */
#include "platform/io/http_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/settings_file.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::HttpSettings;

bool ReadFrom(const std::string& json, HttpSettings& out, std::string& error) {
  testsupport::TempDir dir;
  const auto file = dir.path() / platform::SettingsFile::kFileName;
  // The unnamed stream closes at the end of this statement, so the text is on disk before Load
  // opens the file.
  std::ofstream(file) << json;
  platform::SettingsFile settings;
  return settings.Load(file, error) && HttpSettings::Read(settings, out, error);
}

TEST(HttpSettingsTest, ReadsTheSectionAndRefusesBadValuesNamingTheSetting) {
  HttpSettings s;
  std::string error;
  ASSERT_TRUE(ReadFrom(R"({"http": {"connections": 8, "minBytesPerSecond": 2048, "minRateWindowSeconds": 5,
                                    "deadlineSeconds": 20, "deadlineBytesPerSecond": 65536}})",
                       s, error))
      << error;
  EXPECT_EQ(s.connections, 8);
  EXPECT_EQ(s.minBytesPerSecond, 2048u);
  EXPECT_DOUBLE_EQ(s.minRateWindowSeconds, 5.0);
  // The deadline of a file grows with its signed size; an unknown size has none.
  EXPECT_DOUBLE_EQ(s.DeadlineFor(65536 * 10), 30.0);
  // Size 0 gives no deadline, not the 20 second base; the size above gave 20 + 655360 / 65536 =
  // 30.
  EXPECT_EQ(s.DeadlineFor(0), 0.0);
  EXPECT_EQ(HttpSettings{}.connections, 6);  // absent section: the defaults

  for (const char* bad : {R"({"http": {"connections": 0}})", R"({"http": {"connections": 2.5}})",
                          R"({"http": {"minRateWindowSeconds": "10"}})", R"({"http": {"deadlineSeconds": -1}})",
                          R"({"http": {"conections": 4}})"}) {
    SCOPED_TRACE(bad);
    HttpSettings kept;
    // 3 differs from the default 6, so a refused read that reset or overwrote the struct would
    // show.
    kept.connections = 3;
    error.clear();
    EXPECT_FALSE(ReadFrom(bad, kept, error));
    EXPECT_NE(error.find("http."), std::string::npos) << error;
    EXPECT_EQ(kept.connections, 3);
  }
}

}  // namespace
