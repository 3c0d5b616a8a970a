// The version record, the texts the flow formats, the icon map and the boot settings.

#include <gtest/gtest.h>

#include "framework/boot/boot_format.h"
#include "framework/boot/frame_i18n.h"
#include "framework/boot/game_info_config.h"
#include "framework/boot/game_main_settings.h"
#include "framework/boot/icon_helper.h"
#include "platform/settings_file.h"
#include "tests/framework/boot/boot_rig.h"

namespace {

using framework::GameInfoConfig;

// Fields of the record are optional values: a key that is present with an empty text holds a
// value, while a missing key holds none. A key the record does not know, such as Extra, does not
// make the parse fail, whatever its type.
TEST(VersionRecord, ReadsTextsAndKeepsAbsentApartFromEmpty) {
  auto r = GameInfoConfig::Parse(
      R"({"GameMainVersion": "1", "CodeVersion": "", "DBVersion": "3", "ResVersion": "12", "Extra": 5})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->CodeVersion, std::optional<std::string>(""));
  EXPECT_EQ(r->DownloadUrl, std::nullopt);
  EXPECT_NE(r->CodeVersion, GameInfoConfig{}.CodeVersion) << "an empty text differs from an absent key";
  // The four versions are joined with " . ", so the empty CodeVersion leaves two spaces between
  // the first two dots.
  EXPECT_EQ(r->VersionDes(), "1 .  . 3 . 12");

  // A known key with a value of the wrong type fails the whole record, as does a root that is not
  // an object.
  for (const char* bad : {"", "[]", "not json", R"({"CodeVersion": 7})", R"({"GameMainVersion": ["1"]})"})
    EXPECT_FALSE(GameInfoConfig::Parse(bad)) << bad;
}

TEST(VersionRecord, ReadsItsIntegersOnlyAsWholeNumbersWithinBounds) {
  // 9007199254740992 is 2 to the power of 53, and the bound itself is still accepted; the refused
  // DBSize below is one more.
  auto r = GameInfoConfig::Parse(R"({"RecordVersion": 7, "CodeSize": 0, "ManifestSize": 9007199254740992})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->RecordVersion, 7);
  EXPECT_EQ(r->CodeSize, 0);
  EXPECT_EQ(r->ManifestSize, GameInfoConfig::kMaxInteger);
  // One rule is broken by each entry: a number given as text, a negative, a fraction, a value past
  // the bound and a boolean.
  for (const char* bad : {R"({"RecordVersion": "7"})", R"({"RecordVersion": -1})", R"({"CodeSize": 1.5})",
                          R"({"DBSize": 9007199254740993})", R"({"ResListGzSize": true})"})
    EXPECT_FALSE(GameInfoConfig::Parse(bad)) << bad;
}

// Dots inside a name are fine, but separators of either kind and the parent folder ".." are
// refused. An absent version passes too, so callers must handle absence themselves.
TEST(VersionRecord, VersionsThatNameFoldersMustBePlainNames) {
  for (const char* ok : {"1.0.0", "7", ""}) EXPECT_TRUE(GameInfoConfig::IsSafeVersionName(std::string(ok))) << ok;
  EXPECT_TRUE(GameInfoConfig::IsSafeVersionName(std::nullopt));
  for (const char* bad : {"../1", "a/b", "..", "x\\y"})
    EXPECT_FALSE(GameInfoConfig::IsSafeVersionName(std::string(bad))) << bad;
}

TEST(BootTexts, FormatFillsNumberedPlaceholders) {
  EXPECT_EQ(framework::BootFormat(framework::FrameI18N::请求游戏版本重试, {"1", "2"}), "Try to request network 1/2......");
  EXPECT_EQ(framework::BootFormat("{0}/{1}_{2}.dat", {"r", "GameResVersion", "1"}), "r/GameResVersion_1.dat");
  // A placeholder stays as written when it is not a number or has no argument: with one argument
  // only {0} is filled.
  EXPECT_EQ(framework::BootFormat("{x} {3} {0}", {"a"}), "{x} {3} a");
}

TEST(IconMap, ReadsKeyValuePairsAndRefusesMismatchedLists) {
  // IconMapping is static, so it is cleared here and again at the end; entries left behind would
  // upset the count of 2 or reach other tests.
  framework::IconHelper::IconMapping.clear();
  ASSERT_TRUE(framework::IconHelper::ReadMapping(R"({"keys": ["a", "b"], "values": ["x", "y"]})"));
  EXPECT_EQ(framework::IconHelper::GetIcon("b"), std::optional<std::string>("y"));
  EXPECT_EQ(framework::IconHelper::GetIcon("c"), std::nullopt);
  for (const char* bad : {R"({"keys": ["a"], "values": []})", R"({"keys": [1], "values": ["x"]})", "[]"})
    EXPECT_FALSE(framework::IconHelper::ReadMapping(bad)) << bad;
  EXPECT_EQ(framework::IconHelper::IconMapping.size(), 2u) << "a refused map leaves the old one";
  framework::IconHelper::IconMapping.clear();
}

TEST(BootSettings, ReadsTheBootSectionAndTheTrustedKeyAndRefusesUnknownKeys) {
  testsupport::TempDir dir;
  auto load = [&](const std::string& json, framework::GameMainSettings& out, std::string& error) {
    boottest::Write(dir.path() / "settings.json", json);
    platform::SettingsFile file;
    // Loading must succeed even for the refused inputs further down, which shows that Read turns
    // them away and not the JSON parser.
    EXPECT_TRUE(file.Load(dir.path() / "settings.json", error)) << error;
    return framework::GameMainSettings::Read(file, out, error);
  };
  framework::GameMainSettings s;
  std::string error;
  EXPECT_TRUE(s.trustedPublicKeys.empty()) << "no key is named by default";
  ASSERT_TRUE(load(R"({"boot": {"environment": "Make", "internalBase": "http://cn", "targetFrameRate": 29},
                       "update": {"trustedPublicKey": "abc="}})",
                   s, error))
      << error;
  EXPECT_EQ(s.environment, framework::GameMakeEnv::Make);
  EXPECT_EQ(s.internalBase, "http://cn");
  EXPECT_EQ(s.targetFrameRate, 29);
  EXPECT_EQ(s.trustedPublicKeys, std::vector<std::string>{"abc="});
  // The same object is loaded again: the key may be one text or a list, and the new list replaces
  // "abc=" instead of growing it.
  ASSERT_TRUE(load(R"({"update": {"trustedPublicKey": ["a=", "b="]}})", s, error)) << error;
  EXPECT_EQ(s.trustedPublicKeys, (std::vector<std::string>{"a=", "b="}));
  ASSERT_TRUE(load(R"({"update": {"maxStoreBytes": 1048576}})", s, error)) << error;
  EXPECT_EQ(s.maxStoreBytes, 1048576u);
  for (const char* bad : {R"({"update": {"maxStoreBytes": 0}})", R"({"update": {"maxStoreBytes": -5}})",
                          R"({"update": {"maxStoreBytes": "1G"}})", R"({"boot": {"enviroment": "Dev"}})", R"({"boot": {"environment": "Prod"}})",
                          R"({"boot": {"internalBase": ""}})", R"({"update": {"trustedPublicKey": 1}})",
                          R"({"update": {"trustedPublicKey": []}})", R"({"update": {"trustedPublicKey": ["a=", 2]}})"}) {
    // A fresh object starts at Dev, so a half-applied file would show. The misspelt key
    // "enviroment" is refused, not ignored.
    framework::GameMainSettings t;
    EXPECT_FALSE(load(bad, t, error)) << bad;
    EXPECT_EQ(t.environment, framework::GameMakeEnv::Dev) << "a refused file changes nothing";
  }
}

}  // namespace
