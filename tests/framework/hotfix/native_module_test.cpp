#include "framework/boot/hotfix/native_module.h"

#include <gtest/gtest.h>

#include <fstream>

#include "framework/boot/hotfix/hotfix.h"
#include "framework/boot/hotfix/module_settings.h"
#include "framework/boot/hotfix/native_static_method.h"
#include "framework/core/event/app_event.h"
#include "framework/core/event/event_keys.h"
#include "framework/core/frame_define.h"
#include "framework/core/socket/receiver_transfer_center.h"
#include "platform/settings_file.h"
#include "tests/framework/hotfix/hotfix_fixture.h"
#include "tests/framework/hotfix/native_sample.h"

namespace hotfixtest {
namespace {

using framework::ObjectRef;

class NativeModeTest : public HotfixFixture {
 protected:
  void UseNative(std::optional<std::string> image, std::optional<std::string> symbols) {
    framework::HotfixConfig config;
    config.dllType = framework::DllType::Native;
    // Captures by value, because the loader calls this after `UseNative` has returned. Every name
    // other than `Hotfix.dll` is answered with the symbols.
    config.hotfixBytes = [=](const std::string& name) { return name == "Hotfix.dll" ? image : symbols; };
    hotfix().Configure(config);
  }
};

TEST_F(NativeModeTest, SampleLibraryIsLoadedFromMemoryAndItsEntriesBound) {
  const std::string library = SampleLibrary();
  ASSERT_FALSE(library.empty());
  UseNative(library, std::string("symbols"));
  ASSERT_TRUE(hotfix().LoadHotfixAssembly().loaded());
  EXPECT_TRUE(hotfix().GotoHotfix(services_));

  // The library's own state shows the entry ran once.
  framework::NativeStaticMethod probe(hotfix().HotfixAssembly, "ETHotfix.Probe", "Starts");
  ASSERT_TRUE(probe.bound());
  auto starts = std::make_shared<int>(0);
  // The probe writes the library's own start count into the shared integer, so 0 becoming 1 shows
  // that `GotoHotfix` ran the entry exactly once.
  EXPECT_TRUE(probe.Run(ObjectRef(starts)));
  EXPECT_EQ(*starts, 1);

  ASSERT_NE(hotfix().hotfixProtocolCenter, nullptr);
  auto text = std::make_shared<std::string>("message");
  // The receive entry appends to the caller's string, turning `message` into `message received`.
  EXPECT_TRUE(hotfix().hotfixProtocolCenter->Run(ObjectRef(text)));
  EXPECT_EQ(*text, "message received");
  EXPECT_EQ(hotfix().GetHotfixTypes(),
            (std::vector<std::string>{"ETHotfix.HotfixInit", "ETHotfix.HotfixProtocolTransferCenter", "ETHotfix.Probe"}));
  // A class the library lacks gives an unbound method object, so callers check `bound()` before
  // running it.
  EXPECT_FALSE(framework::NativeStaticMethod(hotfix().HotfixAssembly, "ETHotfix.Missing", "Start").bound());
}

// Incoming messages of the module's ids reach its receive entry, through the codec, while the
// module is loaded; the module is announced with its library before its entry runs.
TEST_F(NativeModeTest, TheModulesMessagesReachItsReceiveEntryAndTheModuleIsAnnounced) {
  UseNative(SampleLibrary(), std::string("symbols"));
  int startsWhenAnnounced = -1;
  auto announced = framework::AppEvent::OnEvent(
      framework::FrameDefine::KEY_REGISTER_EVENT, framework::MakeEventAction([&](const ObjectRef& payload) {
        auto module = payload.Share<framework::NativeModule>();
        if (!module) return;
        auto starts = std::make_shared<int>(-1);
        framework::NativeStaticMethod(module, "ETHotfix.Probe", "Starts").Run(ObjectRef(starts));
        startsWhenAnnounced = *starts;
      }));
  ASSERT_TRUE(hotfix().LoadHotfixAssembly().loaded());
  ASSERT_TRUE(hotfix().GotoHotfix(services_));
  announced->Dispose();
  EXPECT_EQ(startsWhenAnnounced, 0) << "announced before the entry ran";

  framework::ReceiverTransferCenter center;
  const std::int32_t ids[] = {-1201};
  center.SetHotFix(ids);
  const std::vector<std::uint8_t> message = {0x00, 0x7F, 0x00, 0x0C, 0xFF, 0xFF, 0xFB, 0x4F, 0x00, 0x00, 0x00, 0x07};
  framework::BinaryReader reader(message);
  center.Receiver(&reader);
  auto received = std::make_shared<std::pair<std::int32_t, std::int32_t>>();
  framework::NativeStaticMethod(hotfix().HotfixAssembly, "ETHotfix.Probe", "Received").Run(ObjectRef(received));
  EXPECT_EQ(*received, std::make_pair(1201, 7));

  hotfix().Unload();
  EXPECT_FALSE(framework::ReceiverTransferCenter::hotfixProtocolCenter) << "the entry goes with the module";
}

TEST_F(NativeModeTest, MissingImageOrSymbolsOrABadLibraryStopTheLoad) {
  // Each case breaks one thing: no image, a real library with empty symbols, and bytes that are no
  // library beside valid symbols. The expected message shows which check stopped the load.
  struct Case {
    std::optional<std::string> image, symbols;
    const char* logged;
  } cases[] = {
      {std::nullopt, std::string("symbols"), "dll文件加载失败，无法进入游戏"},
      {SampleLibrary(), std::string(), "调试符号文件为空"},
      {std::string("not a library"), std::string("symbols"), "module library not loaded"},
  };
  for (const auto& c : cases) {
    // Cleared per case, so a message cannot come from an earlier one.
    log_.clear();
    UseNative(c.image, c.symbols);
    EXPECT_FALSE(hotfix().LoadHotfixAssembly().loaded()) << c.logged;
    EXPECT_TRUE(Logged(c.logged)) << c.logged;
  }
}

TEST(ModuleSettingsTest, ReadsTheModuleSectionAndRefusesBadValues) {
  testsupport::TempDir dir;
  // An empty file is fine, as every setting has a default. Refused are a misspelled key, a
  // negative budget, a memory limit of 10 bytes and a timeout of zero.
  struct Case {
    const char* json;
    bool ok;
  } cases[] = {
      {R"({})", true},
      {R"({"module": {"instructionBudget": 5000, "memoryLimitBytes": 2097152, "enterTimeoutSeconds": 2.5, "language": "en_us"}})", true},
      {R"({"module": {"instructionBuget": 5000}})", false},
      {R"({"module": {"instructionBudget": -1}})", false},
      {R"({"module": {"memoryLimitBytes": 10}})", false},
      {R"({"module": {"enterTimeoutSeconds": 0}})", false},
  };
  for (const auto& c : cases) {
    const auto file = dir.path() / "settings.json";
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // `Load` reads it.
    std::ofstream(file) << c.json;
    platform::SettingsFile settings;
    std::string error;
    ASSERT_TRUE(settings.Load(file, error)) << error;
    framework::ModuleSettings read;
    EXPECT_EQ(framework::ModuleSettings::Read(settings, read, error), c.ok) << c.json << ": " << error;
    if (!c.ok) {
      // The error must name the setting with its section, and a refused file must not leave
      // half-read values: the timeout is still the default of 10.
      EXPECT_NE(error.find("module."), std::string::npos) << error;
      EXPECT_EQ(read.enterTimeoutSeconds, 10) << "defaults kept";
    }
  }
  const auto file = dir.path() / "settings.json";
  std::ofstream(file) << cases[1].json;
  platform::SettingsFile settings;
  std::string error;
  ASSERT_TRUE(settings.Load(file, error));
  framework::ModuleSettings read;
  ASSERT_TRUE(framework::ModuleSettings::Read(settings, read, error));
  // The values of `cases[1]` arrive field by field, including the fractional timeout, which a
  // whole-number field would cut to 2.
  EXPECT_EQ(read.limits.instructionBudget, 5000u);
  EXPECT_EQ(read.limits.memoryLimitBytes, 2097152u);
  EXPECT_EQ(read.enterTimeoutSeconds, 2.5);
  EXPECT_EQ(read.language, "en_us");
}

}  // namespace
}  // namespace hotfixtest
