// Switching languages from the built-in resources and through the resource manager, with broken,
// missing and hostile files.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/builtin_assets.h"
#include "framework/core/resources/resources_mgr_service.h"
#include "platform/main_thread_queue.h"
#include "platform/uikit/text_field.h"
#include "platform/uikit/button.h"
#include "platform/uikit/ui_system.h"
#include "services/localization/language_define.h"
#include "services/localization/language_setting.h"
#include "services/localization/rn_serialization.h"
#include "services/localization/ui_helper.h"
#include "tests/framework/console_capture.h"
#include "tests/support/temp_dir.h"

namespace services {
namespace {

using platform::uikit::UiSystem;
const std::filesystem::path kContent = std::filesystem::path(ZEPH_SOURCE_DIR) / "content";

// Creates the parent folders first, because a stream does not create them and would fail without a
// word.
void Write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The toolkit, the language setting and the resource manager are process-wide, so they are reset
// on both sides of each test. DefaultLanguage is a static too: a test may change it freely because
// the next SetUp sets it back to zh_cn.
class Language : public testing::Test {
 protected:
  void SetUp() override {
    UiSystem::ResetForTests();
    LanguageSetting::ResetForTests();
    framework::ResourcesMgrService::ResetForTests();
    LanguageDefine::DefaultLanguage = "zh_cn";
  }
  void TearDown() override {
    UiSystem::ResetForTests();
    LanguageSetting::ResetForTests();
    framework::ResourcesMgrService::ResetForTests();
  }
  // Returns the error messages in the order they were logged, without their prefix, which is 12
  // characters long including the last space.
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& l : console.lines())
      if (l.text.rfind("[Error] ==> ", 0) == 0) out.push_back(l.text.substr(12));
    return out;
  }
  // Compares whole lines, prefix included, so part of a message is not enough.
  bool Logged(const std::string& line) const {
    return std::any_of(console.lines().begin(), console.lines().end(), [&](const auto& l) { return l.text == line; });
  }
  // The loading page made now, with the strings the toolkit holds.
  std::shared_ptr<platform::uikit::Component> Page() {
    // The package must be known before the page is made from it. Tests call this after the switch,
    // since the page takes its strings when it is created.
    UiSystem::Instance().AddPackage("UI/启动页面/启动页面");
    return UiSystem::Instance().CreateObject("启动页面", "启动页面窗口");
  }
  frameworktest::ConsoleCapture console;
};

TEST_F(Language, BuiltInLanguagesSwitchGameTextsUiStringsAndFont) {
  auto& ls = LanguageSetting::Instance();
  EXPECT_EQ(ls.CurrGameLanguage, "zh_cn");
  EXPECT_EQ(ls.GetText("Winner"), "Winner") << "an empty table answers the key";
  ls.SetGameLanguage("zh_cn", true);
  EXPECT_EQ(ls.GetText("Winner"), "胜利！");
  EXPECT_EQ(ls.GetText("no such key"), "no such key");
  EXPECT_EQ(UiSystem::Instance().config().defaultFont, "debussy") << "zh_cn keeps the font";
  EXPECT_TRUE(Logged("[Info] ==> 多语言设置设置完成 当前语言 = zh_cn"));
  EXPECT_TRUE(Errors().empty());

  ls.SetGameLanguage("en_us", true);
  EXPECT_EQ(ls.CurrGameLanguage, "en_us");
  // English texts equal their keys here, so these lines would pass on an empty table as well. The
  // page title and the version text below show that the English UI strings are in use.
  EXPECT_EQ(ls.GetText("Winner"), "Winner");
  EXPECT_EQ(ls.GetText("Paused"), "Paused");
  EXPECT_EQ(ls.GetText("Character shop"), "Character shop");
  EXPECT_EQ(UiSystem::Instance().config().defaultFont, "迷你简铁筋隶书");
  auto page = Page();
  ASSERT_NE(page, nullptr);
  // The cast is unchecked, so the path has to lead to a button.
  auto node = std::static_pointer_cast<platform::uikit::Button>(page->GetChildByPath("comp_root_node.btn_internal"));
  EXPECT_EQ(node->title, "Mainland China");
  auto local = page->GetChildAs<platform::uikit::TextField>("text_local_version");
  local->SetVar("version", "1 . 0 . 0 . 0");
  // FlushVars puts the value into the text, whose pattern then reads "Installed" and the version.
  local->FlushVars();
  EXPECT_EQ(local->text(), "Installed 1 . 0 . 0 . 0");
  // The message part is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(Language, AMissingBuiltInLanguageEmptiesTheTableAndKeepsTheUiStrings) {
  auto& ls = LanguageSetting::Instance();
  ls.SetGameLanguage("en_us", true);
  // Remembered so that the failed switch can be shown to leave the toolkit's strings alone.
  const size_t strings = UiSystem::Instance().strings().size();
  ASSERT_GT(strings, 0u);
  ls.SetGameLanguage("ko", true);
  // The current code changes even though nothing could be loaded for it.
  EXPECT_EQ(ls.CurrGameLanguage, "ko");
  EXPECT_EQ(ls.GetText("Winner"), "Winner");
  EXPECT_TRUE(ls.LanguageDict.empty());
  EXPECT_EQ(UiSystem::Instance().strings().size(), strings);
  // The UI strings are tried first and the game texts second, and each failure is logged on its
  // own.
  EXPECT_EQ(Errors(), (std::vector<std::string>{"加载UI本地化语言失败 = ko", "多语言文件加载失败 = ko"}));

  // An empty code changes the current code and nothing of the game texts.
  ls.SetGameLanguage("zh_cn", true);
  ls.SetGameLanguage("", true);
  EXPECT_EQ(ls.CurrGameLanguage, "");
  EXPECT_EQ(ls.GetText("Winner"), "胜利！");
}

TEST_F(Language, BrokenOversizedAndNonRegularFilesAreErrorsNotCrashes) {
  testsupport::TempDir dir;
  const auto loc = dir.path() / "builtin" / "Localization";
  Write(loc / "Text" / "bad.json", R"({"keys": ["a"], "values": )");
  Write(loc / "UI" / "ui_bad.xml", "<resources><string name=\"a-b\">x</resources>");
  // The document is valid apart from its size: the padding alone has kMaxBytes characters, and the
  // JSON around it takes the file over the limit. The XML below does the same with spaces.
  Write(loc / "Text" / "big.json", R"({"keys": [], "values": [], "pad": ")" + std::string(LanguageAssets::kMaxBytes, 'x') + "\"}");
  Write(loc / "UI" / "ui_big.xml", "<r>" + std::string(LanguageAssets::kMaxBytes, ' ') + "</r>");
  // Folders that bear the names of language files: the path exists but can't be read as a file.
  std::filesystem::create_directories(loc / "Text" / "dir.json");
  std::filesystem::create_directories(loc / "UI" / "ui_dir.xml");
  Write(loc / "Text" / "ok.json", R"({"keys": ["Winner"], "values": ["W"]})");
  // Points the language setting at the temporary folder, so it has to come before Instance() is
  // used.
  LanguageSetting::ResetForTests(dir.path());
  auto& ls = LanguageSetting::Instance();
  // Starts with no UI strings, so any that appear must have come from one of the broken files.
  UiSystem::Instance().SetStringSource({});
  for (const char* code : {"bad", "big", "dir"}) {
    // Loading the good table each time proves that the broken file emptied it. Otherwise the
    // second and third rounds would start with a table that was already empty.
    ls.SetGameLanguage("ok", true);
    ASSERT_EQ(ls.GetText("Winner"), "W");
    // There is no UI file for "ok", so its own error is dropped before the count.
    console.clear();
    ls.SetGameLanguage(code, true);
    EXPECT_EQ(ls.CurrGameLanguage, code);
    EXPECT_TRUE(ls.LanguageDict.empty()) << code;
    EXPECT_EQ(ls.GetText("Winner"), "Winner") << code;
    // Each code gives one error for the UI strings and one for the texts. For "big" and "dir" the
    // refusal of each file is logged as well, which makes 4 against 2 for "bad".
    EXPECT_EQ(Errors().size(), 2u + (std::string(code) != "bad" ? 2u : 0u)) << code;  // refusals are said too
    EXPECT_TRUE(UiSystem::Instance().strings().empty()) << code;
  }
}

TEST(UiStrings, NamesSplitAtTheFirstDashAndLaterPairsWin) {
  const char* xml = R"(<?xml version="1.0" encoding="utf-8"?>
<resources>
  <string name="page-title">One</string>
  <string name="page-title">Two</string>
  <string name="page-a-b">dash &amp; more</string>
  <string name="nodash">ignored</string>
  <string>no name</string>
  <other name="page-x">not a string</other>
  <string name="d-e"><![CDATA[<kept>]]></string>
</resources>)";
  std::string error;
  auto table = UIHelper::ParseUIStrings(xml, &error);
  ASSERT_TRUE(table) << error;
  // Seven entries leave three: the repeated page-title counts once, and the ones without a dash,
  // without a name or with another tag are skipped.
  EXPECT_EQ(table->size(), 3u);
  EXPECT_EQ(*table->Find("page", "title"), "Two");
  // Only the first dash splits, so page-a-b gives the group page and the name a-b. The entity is
  // decoded to a plain ampersand.
  EXPECT_EQ(*table->Find("page", "a-b"), "dash & more");
  EXPECT_EQ(*table->Find("d", "e"), "<kept>");
  EXPECT_EQ(table->Find("page", "x"), nullptr);
  // Called without an error pointer, which the parser has to accept even when it fails.
  for (const char* bad : {"", "<r>", "<a></b>", "just text"}) EXPECT_FALSE(UIHelper::ParseUIStrings(bad)) << bad;
  // An external entity is never fetched: the reference stays as written, or the document fails.
  auto hostile = UIHelper::ParseUIStrings(
      R"(<!DOCTYPE r [<!ENTITY e SYSTEM "file:///etc/passwd">]><r><string name="a-b">&e;</string></r>)");
  // Both outcomes are allowed, so the check runs only if the parser kept the entry. It looks for
  // text that the named system file would contain.
  if (hostile && hostile->Find("a", "b")) {
    EXPECT_EQ(hostile->Find("a", "b")->find("root:"), std::string::npos);
  }
}

TEST(GameTexts, PairsUpToTheShorterListAndARepeatedKeyKeepsItsLastValue) {
  struct Case {
    const char* json;
    size_t size;
  };
  // The surplus on the longer side is dropped: three keys with two values give 2 entries, and one
  // key with three values gives 1.
  const Case cases[] = {
      {R"({"keys": ["a", "b", "c"], "values": ["1", "2"]})", 2},
      {R"({"keys": ["a"], "values": ["1", "2", "3"]})", 1},
      {R"({"keys": [], "values": []})", 0},
      {R"({"keys": ["a", "a"], "values": ["1", "2"]})", 1},
  };
  for (const Case& c : cases) {
    auto t = RnSerialization::FromJson(c.json);
    ASSERT_TRUE(t) << c.json;
    EXPECT_EQ(t->target.size(), c.size) << c.json;
  }
  // For the key "a" the value "1" is stored first and then replaced by "2".
  EXPECT_EQ(RnSerialization::FromJson(cases[3].json)->target.at("a"), "2");
  // Wrong shapes in turn: no text, a list at the top, values left out, a key that is a number, and
  // keys that are not a list. Each must also explain itself in the error.
  for (const char* bad : {"", "[]", R"({"keys": ["a"]})", R"({"keys": [1], "values": ["x"]})", R"({"keys": "a", "values": []})"}) {
    std::string error;
    EXPECT_FALSE(RnSerialization::FromJson(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST_F(Language, DefinitionsAnswerByTheDefaultLanguage) {
  LanguageSetting::Instance().SetGameLanguage("en_us", true);
  EXPECT_EQ(LanguageDefine::GetCurrencySymbol(), "￥") << "the default language decides, not the current one";
  // "fr" stands for a language without an entry of its own and gets the dollar sign.
  const std::pair<const char*, const char*> symbols[] = {{"zh_tw", "￥"}, {"en_us", "$"}, {"ko", "₩"}, {"fr", "$"}};
  for (auto [lang, symbol] : symbols) {
    LanguageDefine::DefaultLanguage = lang;
    EXPECT_EQ(LanguageDefine::GetCurrencySymbol(), symbol) << lang;
  }
  LanguageDefine::DefaultLanguage = "zh_cn";
  // A code without an entry, here "de", is answered with "zh".
  const std::pair<const char*, const char*> codes[] = {{"zh_cn", "zh"}, {"en_us", "en"}, {"ko", "kor"}, {"zh_tw", "cht"}, {"de", "zh"}};
  for (auto [lang, code] : codes) EXPECT_EQ(LanguageDefine::ConverToBaiduTranslate(lang), code) << lang;

  console.clear();
  // The answer depends on the argument alone: the current language is still en_us at this point.
  EXPECT_EQ(LanguageSetting::Instance().ConverLanguage(SystemLanguage::ChineseSimplified), "zh_cn");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(Language, TheSystemLanguageGivesItsOwnTextsWhereTheGameHasThemAndNoErrorForTheNormalCase) {
  // Korean gets English although other functions know the code ko, because what counts here is
  // whether the game has the texts. Unknown goes to Chinese, unlike a known language without
  // texts.
  const std::pair<SystemLanguage, const char*> cases[] = {
      {SystemLanguage::ChineseSimplified, "zh_cn"}, {SystemLanguage::English, "en_us"},
      {SystemLanguage::French, "en_us"},  // no French texts: English over Chinese
      {SystemLanguage::ChineseTraditional, "zh_cn"},  // no traditional texts: the simplified ones
      {SystemLanguage::Korean, "en_us"},  {SystemLanguage::Unknown, "zh_cn"}};
  for (auto [system, code] : cases) EXPECT_EQ(LanguageSetting::Instance().ConverLanguage(system), code) << static_cast<int>(system);
  // Falling back to another language is normal here and must not be logged as an error.
  EXPECT_TRUE(Errors().empty());
}

// The resource manager in its Editor mode over a folder of ours: assets by name through a map.
class ManagedLanguage : public Language {
 protected:
  // Takes pairs of asset name and file path. The pairs need not match, so a test can point a name
  // at a missing or unsuitable file. Both parts go into the JSON unescaped and must not contain
  // quotes or backslashes.
  void Configure(const std::vector<std::pair<std::string, std::string>>& assets) {
    std::string map = R"({"target": [)";
    for (size_t i = 0; i < assets.size(); ++i) {
      const auto& [name, file] = assets[i];
      map += (i ? "," : "") + std::string(R"({"fileName": ")") + name + R"(", "filePath": ")" + file +
             R"(", "ResourcesPath": ")" + file + R"("})";
    }
    // The map has to be on disk before the manager is initialised, since assets are found through
    // it.
    Write(dir.path() / "content" / "builtin" / "Config" / "ResourcesMap.json", map + "]}");
    builtin = std::make_unique<engine::BuiltinAssets>(dir.path() / "content");
    framework::ResourcesConfig config;
    config.mode = framework::AssetLoadType::Editor;
    // The map lives in the temporary folder, but the paths in it are relative to the real remote
    // content.
    config.editorRoot = kContent / "remote";
    config.builtin = builtin.get();
    config.queue = &queue;
    framework::ResourcesMgrService::Instance().Configure(config);
    framework::ResourcesMgrService::Instance().Init();
    // Drops what the start-up logged, so tests see only the lines from their own switches.
    console.clear();
  }
  // The manager holds raw pointers to the members below, and the inherited TearDown resets it
  // before they are destroyed.
  testsupport::TempDir dir;
  std::unique_ptr<engine::BuiltinAssets> builtin;
  platform::MainThreadQueue queue;
};

TEST_F(ManagedLanguage, BundledLanguagesLoadByAssetName) {
  Configure({{"zh_cn", "lang/zh_cn.json"}, {"en_us", "lang/en_us.json"}, {"ui_zh_cn", "lang/ui_zh_cn.bytes"},
             {"ui_en_us", "lang/ui_en_us.bytes"}});
  auto& ls = LanguageSetting::Instance();
  ls.SetGameLanguage("en_us", false);
  // This text equals its key, so the UI string on the next line is the real proof for English.
  EXPECT_EQ(ls.GetText("Paused"), "Paused");
  EXPECT_EQ(*UiSystem::Instance().strings().Find("net_tips", "btn_goon"), "Continue");
  ls.SetGameLanguage("zh_cn", false);
  EXPECT_EQ(ls.GetText("Paused"), "已暂停");
  EXPECT_EQ(*UiSystem::Instance().strings().Find("net_tips", "btn_goon"), "继续更新");
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(ManagedLanguage, AMissingLanguageFallsBackToTheDefaultOneWithTwoErrors) {
  // Neither the texts nor the UI strings of en_us are in the map, so both have to fall back.
  Configure({{"zh_cn", "lang/zh_cn.json"}, {"ui_zh_cn", "lang/ui_zh_cn.bytes"}});
  auto& ls = LanguageSetting::Instance();
  ls.SetGameLanguage("en_us", false);
  // The code stays the requested one although the texts are Chinese, and the font below follows
  // the requested code too, not the language that was loaded.
  EXPECT_EQ(ls.CurrGameLanguage, "en_us");
  EXPECT_EQ(ls.GetText("Winner"), "胜利！");
  EXPECT_EQ(*UiSystem::Instance().strings().Find("net_tips", "btn_goon"), "继续更新");
  EXPECT_EQ(UiSystem::Instance().config().defaultFont, "迷你简铁筋隶书");
  // Keeps only the messages that mention the default language, so errors logged for other reasons
  // do not disturb the comparison.
  std::vector<std::string> ours;
  for (const auto& e : Errors())
    if (e.find("使用默认语言") != std::string::npos) ours.push_back(e);
  EXPECT_EQ(ours, (std::vector<std::string>{"加载UI语言版本失败 en_us, 使用默认语言 = zh_cn",
                                            "加载语言版本失败 en_us, 使用默认语言 = zh_cn"}));
}

TEST_F(ManagedLanguage, WithoutTheDefaultEitherTheTableIsEmptyAndTheStringsStay) {
  // Each of the four lookups fails in its own way: zh_cn points to a file that does not exist,
  // ui_en_us finds a file of the wrong format, and en_us and ui_zh_cn are not in the map at all.
  Configure({{"zh_cn", "lang/missing.json"}, {"ui_en_us", "lang/zh_cn.json"}});
  UiSystem::Instance().SetStringSource({});
  // A table with a single made-up entry: a size of 1 after the switch shows that the toolkit kept
  // it and took nothing from the JSON file.
  platform::uikit::TranslationTable before;
  before.Set("a", "b", "c");
  UiSystem::Instance().SetStringSource(before);
  auto& ls = LanguageSetting::Instance();
  ls.SetGameLanguage("en_us", false);  // its UI asset is JSON, not the XML form
  EXPECT_TRUE(ls.LanguageDict.empty());
  EXPECT_EQ(ls.GetText("Winner"), "Winner");
  EXPECT_EQ(UiSystem::Instance().strings().size(), 1u);
  // With the fallback gone as well, the final error names the language that was asked for, not the
  // default one.
  EXPECT_TRUE(Logged("[Error] ==> 多语言文件加载失败 = en_us"));
}

}  // namespace
}  // namespace services
