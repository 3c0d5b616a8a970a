/*
 * Pushes small JSON texts through the settings readers and checks which values come out or which
 * error is reported. The reading tests share one helper that writes the text to a settings.json in
 * a temporary folder, loads it, and hands the loaded file first to the ads reader and then to the
 * analytics reader, with one error string passed along. The last test goes through
 * AdsSetup::Configure instead, because it checks that a refusal leaves the already configured
 * process-wide manager in place. That test has to end with Shutdown, since the manager is reached
 * through a static Inst().
 */
#include "services/ads/ads_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/settings_file.h"
#include "platform/settings_sections.h"
#include "services/ads/ads_manager.h"
#include "services/ads/ads_setup.h"
#include "services/analytics/analytics_settings.h"
#include "tests/support/temp_dir.h"

namespace {

// A section of the boot layer, which this suite does not link, declared as that layer does.
[[maybe_unused]] const bool kBootSectionDeclared = platform::SettingsSections::Declare({"boot"});

using services::AdsSettings;
using services::AnalyticsSettings;

// The two settings objects are filled only when ok is true. After a refusal they are still as
// default-constructed, and only error says anything about the text.
struct Read {
  bool ok = false;
  std::string error;
  AdsSettings ads;
  AnalyticsSettings analytics;
};

// Stops at the first step that fails, so error comes from that step alone. When the analytics part
// is refused, the ads part that was already read is not copied out either.
Read ReadSettings(const testsupport::TempDir& dir, const std::string& text) {
  const auto file = dir.path() / "settings.json";
  // The temporary stream closes at the end of this statement, so the text is on disk before Load
  // opens the file. Opening also truncates, which lets one folder serve many texts in turn.
  std::ofstream(file) << text;
  Read r;
  platform::SettingsFile settings;
  if (!settings.Load(file, r.error)) return r;
  auto ads = AdsSettings::Read(settings, r.error);
  if (!ads) return r;
  auto analytics = AnalyticsSettings::Read(settings, r.error);
  if (!analytics) return r;
  r.ok = true;
  r.ads = *ads;
  r.analytics = *analytics;
  return r;
}

TEST(AdsSettingsTest, TheBuiltInDefaultsHaveTheFormsTheAccountsUse) {
  EXPECT_EQ(AdsSettings::Defaults().Check(), "");
  EXPECT_EQ(AnalyticsSettings::Defaults().Check(), "");
  // Upper-case and lower-case hex digits are both accepted, even mixed within one id, in groups of
  // 8, 4, 4, 4 and 12.
  EXPECT_TRUE(AdsSettings::IsAdvertisingId("0123abcd-4567-89AB-cdef-0123456789ab"));
}

// Also covers the edges of the accepted input: a latency and a show time of exactly 0 are valid,
// and an ad unit setting may be one string instead of a list.
TEST(AdsSettingsTest, ValuesInTheFileReplaceTheDefaults) {
  testsupport::TempDir dir;
  const Read r = ReadSettings(dir, R"({
    "ads": {"applicationId": "11111111-2222-3333-4444-555555555555",
            "bannerAdUnitIds": ["aaaaaaaa-2222-3333-4444-555555555555", "bbbbbbbb-2222-3333-4444-555555555555"],
            "interstitialAdUnitIds": "cccccccc-2222-3333-4444-555555555555"},
    "analytics": {"applicationKey": "0123456789abcdef01234567"},
    "attribution": {"developerKey": "abcdefghijKLMNOPQRST12", "packageId": "org.example.tennis_2"},
    "adNetwork": {"loadLatencySeconds": 0, "fillRate": 0.25, "showSeconds": 0, "seed": 9, "log": true},
    "boot": {"anything": "belongs to another reader"}
  })");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.ads.applicationId, "11111111-2222-3333-4444-555555555555");
  EXPECT_EQ(r.ads.bannerAds.size(), 2u);
  // The text gives no rewarded ids, so this list must keep its defaults although its neighbours in
  // the same section were replaced.
  EXPECT_EQ(r.ads.rewardAds, AdsSettings::Defaults().rewardAds);
  // A single string in the file becomes a list of one.
  EXPECT_EQ(r.ads.interstitialAds, std::vector<std::string>{"cccccccc-2222-3333-4444-555555555555"});
  EXPECT_EQ(r.ads.network.loadLatencySeconds, 0.0);
  // 0.25 has an exact binary form, so comparing with plain equality holds here.
  EXPECT_EQ(r.ads.network.fillRate, 0.25);
  EXPECT_EQ(r.ads.network.showSeconds, 0.0);
  EXPECT_EQ(r.ads.network.seed, 9u);
  EXPECT_TRUE(r.ads.network.log);
  EXPECT_EQ(r.analytics.analyticsAppKey, "0123456789abcdef01234567");
  EXPECT_EQ(r.analytics.attributionDevKey, "abcdefghijKLMNOPQRST12");
  EXPECT_EQ(r.analytics.packageId, "org.example.tennis_2");
}

TEST(AdsSettingsTest, AValueOfTheWrongFormIsRefusedWithAnErrorNamingIt) {
  // The cases are near misses, each wrong in one respect: the first id has 11 digits in its last
  // group instead of 12, and one developer key has the right 22 characters but ends in a dash. The
  // analytics key is refused for upper-case hex, which the advertising ids allow. The text in
  // mentions is searched for as a substring, so it may be just the start of the message.
  struct Case {
    std::string text;
    std::string mentions;
    std::string secret;  // must not appear in the error
  } cases[] = {
      {R"({"ads": {"applicationId": "11111111-2222-3333-4444-55555555555"}})",
       "ads.applicationId \"11111111-2222-3333-4444-55555555555\" is not an advertising application id", ""},
      {R"({"ads": {"bannerAdUnitIds": ["aaaaaaaa-2222-3333-4444-555555555555", "aaaaaaaa_2222-3333-4444-555555555555"]}})",
       "ads.bannerAdUnitIds[1] \"aaaaaaaa_2222-3333-4444-555555555555\" is not an ad unit id", ""},
      {R"({"ads": {"rewardedAdUnitIds": ["gggggggg-2222-3333-4444-555555555555"]}})", "ads.rewardedAdUnitIds[0]", ""},
      {R"({"ads": {"interstitialAdUnitIds": []}})", "ads.interstitialAdUnitIds must hold at least one", ""},
      {R"({"ads": {"bannerAdUnitId": "aaaaaaaa-2222-3333-4444-555555555555"}})", "unknown setting ads.bannerAdUnitId", ""},
      {R"({"ads": {"applicationId": 7}})", "ads.applicationId must be a string", ""},
      {R"({"analytics": {"applicationKey": "0123456789ABCDEF01234567"}})",
       "analytics.applicationKey is not an analytics application key", "0123456789ABCDEF01234567"},
      {R"({"attribution": {"developerKey": "abcdefghijKLMNOPQRST1"}})",
       "attribution.developerKey is not an attribution developer key (22 letters and digits; got 21 characters)",
       "abcdefghijKLMNOPQRST1"},
      {R"({"attribution": {"developerKey": "abcdefghijKLMNOPQRST1-"}})", "attribution.developerKey", "abcdefghijKLMNOPQRST1-"},
      {R"({"attribution": {"packageId": "tennis"}})", "attribution.packageId \"tennis\" is not a package identifier", ""},
      {R"({"attribution": {"packageId": "com..tennis"}})", "attribution.packageId", ""},
      {R"({"adNetwork": {"fillRate": 1.5}})", "adNetwork.fillRate 1.5 must be a number from 0", ""},
      {R"({"adNetwork": {"loadLatencySeconds": -1}})", "adNetwork.loadLatencySeconds -1", ""},
      {R"({"adNetwork": {"seed": -3}})", "adNetwork.seed -3", ""},
      {R"({"analytics": {"recordMaxBytes": 10}})", "analytics.recordMaxBytes 10 must be a whole number from 4096", ""},
      {R"({"analytics": {"recordFilesKept": 1.5}})", "analytics.recordFilesKept 1.5 must be a whole number", ""},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Read r = ReadSettings(dir, c.text);
    EXPECT_FALSE(r.ok);
    // The message also names the file, so the reader of the error knows where to look.
    EXPECT_NE(r.error.find("settings.json: "), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
    // An empty search text is found at position 0 of any string, so cases without a secret have to
    // skip this check or they would fail.
    if (!c.secret.empty()) {
      EXPECT_EQ(r.error.find(c.secret), std::string::npos) << r.error;
    }
  }
}

TEST(AdsSettingsTest, RefusedSettingsLeaveTheRunningServicesUntouched) {
  testsupport::TempDir dir;
  services::AdsSetup::Options options;
  options.dataDir = dir.path();
  std::string error;
  // No settings.json exists yet, so this first call must succeed on the defaults alone.
  ASSERT_TRUE(services::AdsSetup::Configure(options, error)) << error;
  // The address is kept to show later that the refused call did not replace the manager.
  services::AdsManager* before = &services::AdsManager::Inst();

  std::ofstream(dir.path() / "settings.json") << R"({"ads": {"applicationId": "nope"}})";
  EXPECT_FALSE(services::AdsSetup::Configure(options, error));
  EXPECT_NE(error.find("ads.applicationId \"nope\""), std::string::npos) << error;
  EXPECT_EQ(&services::AdsManager::Inst(), before);
  // The same object could still have been given new values, so its settings are compared as well
  // as its address.
  EXPECT_EQ(services::AdsManager::Inst().settings().applicationId, AdsSettings::Defaults().applicationId);
  // Runs while the temporary folder still exists, because dir is destroyed only when the test
  // returns.
  services::AdsSetup::Shutdown();
}

}  // namespace
