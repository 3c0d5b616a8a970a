// The services a logic module reaches beyond the boot's own, for a native module: the socket.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/module_extensions.h"
#include "framework/boot/hotfix/hotfix.h"
#include "framework/boot/hotfix/native_static_method.h"
#include "framework/core/event/app_event.h"
#include "framework/core/object_ref.h"
#include "framework/core/socket/binary_reader.h"
#include "framework/core/socket/i_socket_message.h"
#include "tests/framework/hotfix/native_sample.h"
#include "tests/support/temp_dir.h"

namespace {

using framework::ObjectRef;

using hotfixtest::SampleLibrary;

// The module is given a socket when it is announced; a message of an id it set reaches its
// receive entry through that socket.
TEST(ModuleExtensionsTest, ANativeModuleIsGivenASocketWhoseModuleIdsReachItsReceiveEntry) {
  testsupport::TempDir dir;
  // Both hold state that outlives a test, so they are reset before the module is loaded and again
  // at the end.
  framework::AppEvent::Reset();
  framework::Hotfix::ResetForTests();
  {
    app::ModuleExtensions extensions(dir.path());
    framework::Hotfix& hotfix = framework::Hotfix::Instance();
    framework::HotfixConfig config;
    config.dllType = framework::DllType::Native;
    const std::string library = SampleLibrary();
    // Loading asks for files by name: "Hotfix.dll" gets the native library, and any other name
    // gets a filler text.
    config.hotfixBytes = [library](const std::string& name) {
      return std::optional<std::string>(name == "Hotfix.dll" ? library : std::string("symbols"));
    };
    hotfix.Configure(config);
    ASSERT_TRUE(hotfix.LoadHotfixAssembly().loaded());
    ASSERT_TRUE(hotfix.GotoHotfix({}));

    // A shared holder around an empty socket pointer. The module's probe receives the holder and
    // fills it, which lets the test see the socket the module was given.
    auto socket = std::make_shared<std::shared_ptr<framework::ISocketMessage>>();
    framework::NativeStaticMethod(hotfix.HotfixAssembly, "ETHotfix.Probe", "Socket").Run(ObjectRef(socket));
    ASSERT_TRUE(*socket) << "no socket was made for the native module";
    const std::vector<std::uint8_t> message = {0x00, 0x7F, 0x00, 0x0C, 0xFF, 0xFF, 0xFB, 0x4F, 0x00, 0x00, 0x00, 0x07};
    framework::BinaryReader reader(message);
    (*socket)->Receiver(&reader);
    // The same holder pattern brings back what the module's receive entry recorded: the id 1201
    // and the value 7.
    auto received = std::make_shared<std::pair<std::int32_t, std::int32_t>>();
    framework::NativeStaticMethod(hotfix.HotfixAssembly, "ETHotfix.Probe", "Received").Run(ObjectRef(received));
    EXPECT_EQ(*received, std::make_pair(1201, 7));
    // The order matters: the test gives up its socket first, then the hotfix state is reset, and
    // both happen while `extensions` is still alive. It is destroyed at the closing brace, before
    // the events are reset.
    socket->reset();
    framework::Hotfix::ResetForTests();
  }
  framework::AppEvent::Reset();
}

}  // namespace
