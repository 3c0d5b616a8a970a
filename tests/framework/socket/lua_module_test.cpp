// A sample Lua logic module that talks to the test game server through framework.socket.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <lua.hpp>

#include "framework/core/socket/socket_lua_binding.h"
#include "platform/script/lua_domain.h"
#include "tests/framework/socket/socket_fixture.h"
#include "tests/platform/net/child_process.h"

namespace framework {
namespace {

// Loads a Lua module into a script domain and lets it play a short session with a real server
// process. Start registers parsers, receiver and callbacks before it connects, and from there the
// messages drive each other: connecting sends 1001, the parser of its answer sends 1201, and the
// answer to that fills in diamonds. The Lua side keeps what it read in one result table, which the
// C++ side polls through Result while it pumps the main-thread queue. Errors raised in Lua reach
// moduleErrors through the domain's sink, so the tests can count them.
constexpr const char* kSampleModule = R"(
local socket = framework.socket
local result = { errors = {} }
local M = { Sample = {} }

function M.Sample.Start(kind, port)
  socket.RegisterParser(1001, function(r)
    r.ReadInt(); r.ReadLong()
    result.nickname = r.ReadString()
    socket.WriteBegin(1201); socket.AddInt(42); socket.AddShort(3); socket.AddShort(1)
    socket.AddBool(true); socket.AddFloat(61.5); socket.SendMessage()
  end)
  -- reads one field more than the answer holds: that message is dropped, the next still arrives
  socket.RegisterParser(1201, function(r)
    r.ReadInt(); r.ReadInt(); result.diamonds = r.ReadInt()
    result.overrun = r.ReadInt()
  end)
  socket.SetHotFix({ -1 })
  socket.SetReceiver(function(protocol, r) result.echoed = protocol .. ":" .. r.ReadString() end)
  socket.OnConnected(function()
    socket.WriteBegin(1001); socket.AddStr("bob"); socket.AddStr("t"); socket.SendMessage()
  end)
  socket.OnError(function(text) result.errors[#result.errors + 1] = text end)
  socket.Connect(kind, "127.0.0.1", port)
end

function M.Sample.Ping(text)
  socket.WriteBegin(1); socket.AddStr(text); socket.SendMessage()
end

function M.Sample.Misuse(which)
  if which == "byte" then socket.AddByte(300) end
  if which == "kind" then socket.Connect("udp", "127.0.0.1", 1) end
end

function M.Sample.Result()
  return result.nickname, result.diamonds, result.echoed, result.overrun
end

return M
)";

class LuaModuleTest : public sockettest::SocketFixture, public testing::WithParamInterface<NetworkType> {
 protected:
  // The base class must run first because it makes the socket the binding is built on. The error
  // sink goes in before Install and LoadImage, so that errors from those steps are kept too.
  void SetUp() override {
    SocketFixture::SetUp();
    ASSERT_TRUE(server.Start({ZEPH_GAME_SERVER}));
    const auto line = server.ReadLine(std::chrono::seconds(10));
    ASSERT_TRUE(line);
    // Both tags are four characters long, so + 4 lands on the first digit, and stoi stops at the
    // first character that is no digit. A line with "tcp=7001 kcp=7002" gives 7001 for tcp.
    port = std::stoi(line->substr(line->find(GetParam() == NetworkType::tcp ? "tcp=" : "kcp=") + 4));
    domain.SetErrorSink([this](std::string_view m) { moduleErrors.emplace_back(m); });
    binding = std::make_unique<SocketLuaBinding>(domain, *socket);
    ASSERT_TRUE(binding->Install());
    std::string error;
    ASSERT_TRUE(domain.LoadImage(kSampleModule, "sample", &error)) << error;
  }
  // The binding was built on *socket, so it goes before the base class destroys that socket.
  void TearDown() override {
    binding.reset();
    SocketFixture::TearDown();
  }

  // Looks the function up by name and argument count, and answers false both when it is not found
  // and when the Lua call fails. Arguments travel as strings; integerLast turns the last one into
  // a Lua integer, which Start needs for its port.
  bool Call(const char* method, std::vector<std::string> args = {}, bool integerLast = false) {
    auto fn = domain.FindStaticMethod("Sample", method, static_cast<int>(args.size()));
    if (!fn) return false;
    return domain.Call(*fn, [&](lua_State* L) {
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (integerLast && i + 1 == args.size())
          lua_pushinteger(L, std::stoll(args[i]));
        else
          lua_pushstring(L, args[i].c_str());
      }
      return static_cast<int>(args.size());
    });
  }

  struct Result {
    std::string nickname;
    long long diamonds = -1;
    std::string echoed;
    bool overrun = false;
  };
  // Asks for four results, the first at stack index base. A field stays nil until its message has
  // been parsed, so the type checks leave the defaults (-1, empty, false) standing for "not there
  // yet".
  Result Read() {
    Result r;
    auto fn = domain.FindStaticMethod("Sample", "Result", 0);
    domain.Call(*fn, {}, 4, [&](lua_State* L, int base) {
      if (lua_isstring(L, base)) r.nickname = lua_tostring(L, base);
      if (lua_isinteger(L, base + 1)) r.diamonds = lua_tointeger(L, base + 1);
      if (lua_isstring(L, base + 2)) r.echoed = lua_tostring(L, base + 2);
      r.overrun = !lua_isnil(L, base + 3);
    });
    return r;
  }

  nettest::ChildProcess server;
  int port = 0;
  platform::LuaDomain domain;
  std::unique_ptr<SocketLuaBinding> binding;
  std::vector<std::string> moduleErrors;
};

TEST_P(LuaModuleTest, LogsInReportsAMatchAndHearsItsEcho) {
  ASSERT_TRUE(Call("Start", {NetworkTypeName(GetParam()), std::to_string(port)}, true));
  // Stops on a module error as well, so an early failure shows at once instead of after the full
  // timeout.
  ASSERT_TRUE(PumpUntil([&] { return Read().diamonds >= 0 || !moduleErrors.empty(); }));
  ASSERT_TRUE(Call("Ping", {"  ping "}));
  ASSERT_TRUE(PumpUntil([&] { return !Read().echoed.empty(); }));
  const Result r = Read();
  EXPECT_EQ(r.nickname, "Player bob");
  EXPECT_EQ(r.diamonds, 80);
  // The receiver gets the protocol as 1 although the module listed -1, and the text comes back
  // without the spaces Ping sent around it.
  EXPECT_EQ(r.echoed, "1:ping");
  EXPECT_FALSE(r.overrun) << "the field past the end must not read as a value";
  ASSERT_EQ(moduleErrors.size(), 1u) << "the parser's read past the end fails its call";
  EXPECT_NE(moduleErrors[0].find("passes the end"), std::string::npos) << moduleErrors[0];
}

TEST_P(LuaModuleTest, RefusesValuesOutOfRangeAndGoesQuietWhenTheBindingIsGone) {
  EXPECT_FALSE(Call("Misuse", {"byte"}));
  EXPECT_FALSE(Call("Misuse", {"kind"}));
  ASSERT_EQ(moduleErrors.size(), 2u);
  EXPECT_NE(moduleErrors[0].find("byte out of range: 300"), std::string::npos) << moduleErrors[0];
  // The Lua module still holds its socket table after this, so a late call has to end in a Lua
  // error rather than reach the destroyed binding.
  binding.reset();
  EXPECT_FALSE(Call("Ping", {"x"}));
  EXPECT_NE(moduleErrors.back().find("no longer available"), std::string::npos) << moduleErrors.back();
}

INSTANTIATE_TEST_SUITE_P(Transports, LuaModuleTest, testing::Values(NetworkType::tcp, NetworkType::kcp),
                         [](const auto& info) { return std::string(NetworkTypeName(info.param)); });

}  // namespace
}  // namespace framework
