/*
 * Drives a LuaDomain from the host side and checks what a module may reach, how its failures come
 * back, how calls cross between host and script in both directions, and where the budgets cut a
 * call off. Most tests go through the fixture's Run, which wraps a body as T.Run, loads it as an
 * image, finds the method by name and parameter count, and calls it. A failure shows up twice: as
 * the error text handed to the caller and as a message the sink adds to errors_, so tests can also
 * count reports. Host functions are set before the image that uses them runs. The budget tests
 * reuse the same fixture with small limits and a watchdog.
 */
#include "platform/script/lua_domain.h"

#include <gtest/gtest.h>

#include <lua.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/script/lua_args.h"
#include "platform/script/lua_host_error.h"
#include "tests/support/temp_dir.h"
#include "tests/support/watchdog.h"

namespace {

using platform::LuaDomain;
using platform::LuaLimits;

// A domain whose errors are collected, with a small binding framework.test = {value = 1, inner = {}}.
class DomainTest : public ::testing::Test {
 protected:
  explicit DomainTest(LuaLimits limits = {}) : domain_(limits) {
    // emplace_back builds a std::string from the view, so the collected messages do not depend on
    // how long the domain keeps its text.
    domain_.SetErrorSink([this](std::string_view m) { errors_.emplace_back(m); });
    // The binder leaves its result on top of the stack. lua_setfield pops the value it stores, so
    // the outer table sits at -2 while a value is above it and is alone on top again at the end.
    domain_.AddBinding("test", [](lua_State* L) {
      lua_newtable(L);
      lua_pushinteger(L, 1);
      lua_setfield(L, -2, "value");
      lua_newtable(L);
      lua_setfield(L, -2, "inner");
    });
  }

  // Loads `return { T = { Run = function() <body> end } }` and calls T.Run.
  bool Run(const std::string& body, std::string* error = nullptr) {
    // The newline before `end` keeps a body whose last line is a Lua comment from swallowing it.
    // False can mean that the image did not load, that T.Run was not found or that the call
    // failed; `error` tells them apart.
    if (!domain_.LoadImage("return { T = { Run = function() " + body + "\nend } }", "test", error)) return false;
    auto run = domain_.FindStaticMethod("T", "Run", 0, error);
    return run && domain_.Call(*run, {}, 0, {}, error);
  }

  LuaDomain domain_;
  std::vector<std::string> errors_;
};

// Each attempt runs in a child process, so that an escape that ends the process or writes a
// file shows as a failure of this test alone; what it would write goes to the test's own folder.
TEST_F(DomainTest, EveryWayOutOfTheSandboxFails) {
  const testsupport::TempDir dir;
  const std::string escapee = (dir.path() / "escaped").string();
  // Each entry is a whole body for T.Run and has to raise an error; doing nothing quietly is not
  // enough. The last one aims at the state value that pairs hands out: in plain Lua that is the
  // walked table itself, which would give a way to write to it.
  const std::vector<std::string> forbidden = {
      "io.open('" + escapee + "', 'w')",
      "os.execute('touch " + escapee + "')",
      "os.exit(1)",
      "package.loadlib('libc.so.6', 'system')",
      "debug.getregistry()",
      "require('io')",
      "load('return 1')()",
      "dofile('/etc/hostname')",
      "loadfile('/etc/hostname')",
      "string.dump(function() end)",
      "(''):dump(function() end)",
      "collectgarbage('stop')",
      "framework.test = {}",
      "framework.extra = 1",
      "framework.test.value = 2",
      "framework.test.inner.x = 1",
      "rawset(framework, 'test', 1)",
      "rawset(framework.test, 'value', 2)",
      "setmetatable(framework, {})",
      "getmetatable(framework).__newindex = nil",
      "local f, s = pairs(framework.test); s.value = 2",
  };
  for (const std::string& body : forbidden) {
    SCOPED_TRACE(body);
    // The child answers in one byte: 'r' the attempt ran, 'e' it failed with an error, 's' it
    // failed silently; then 'u' when the binding is unchanged after it, 'c' when it was changed.
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    // The child gets a copy of the domain as it stands here. The parent runs none of the attempts
    // itself, so each child starts from the same unchanged domain and no attempt can influence the
    // next.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(answer[0]);
      std::string error;
      const bool ran = Run(body, &error);
      // Runs in the same domain right after the attempt. The counts pin the exact contents: one
      // key in framework (test), two in framework.test (value and inner) and none in inner, so an
      // added key is noticed as well as a changed value.
      const bool unchanged = Run("assert(framework.test.value == 1)\n"
                                 "local n = 0 for k in pairs(framework) do n = n + 1 end assert(n == 1)\n"
                                 "n = 0 for k in pairs(framework.test) do n = n + 1 end assert(n == 2)\n"
                                 "n = 0 for k in pairs(framework.test.inner) do n = n + 1 end assert(n == 0)");
      const char reply[2] = {ran ? 'r' : error.empty() ? 's' : 'e', unchanged ? 'u' : 'c'};
      // _exit skips destructors and exit handlers, so the child neither deletes the parent's
      // temporary folder nor prints test results of its own.
      _exit(write(answer[1], reply, 2) == 2 ? 0 : 2);
    }
    // The parent has to give up its copy of the write end before reading. Otherwise a child that
    // died without answering would leave the read waiting for ever instead of seeing end of file.
    close(answer[1]);
    char reply[2] = {};
    // Two bytes are far below the size up to which pipe writes are atomic, so the read gets the
    // full reply or, when the child ended early, 0. An os.exit(1) that worked would end up in the
    // second case.
    const ssize_t got = read(answer[0], reply, 2);
    close(answer[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Checked after waitpid, when the child can no longer write. remove returns true only if there
    // was a file to delete, so it also clears the path for the next attempt.
    EXPECT_FALSE(std::filesystem::remove(escapee)) << "the attempt wrote a file";
    if (got != 2) {
      ADD_FAILURE() << "the attempt ended the process";
      continue;
    }
    EXPECT_EQ(reply[0], 'e');
    EXPECT_EQ(reply[1], 'u') << "the attempt changed the binding";
  }
  // The binding is unchanged and still readable, walkable and usable.
  std::string error;
  // The counterpart of the list above, run in the parent's own domain: the limits must leave
  // ordinary scripts working. collectgarbage('count') is allowed although 'stop' is not, and
  // getmetatable answers with the string 'locked' in place of the real metatable.
  EXPECT_TRUE(Run("assert(framework.test.value == 1)\n"
                  "local n = 0 for k, v in pairs(framework.test) do n = n + 1 end assert(n == 2)\n"
                  "assert(getmetatable(framework) == 'locked')\n"
                  "assert(string.format('%d', 3) == '3' and math.max(1, 2) == 2 and utf8.char(72) == 'H')\n"
                  "assert(table.concat({'a', 'b'}) == 'ab')\n"
                  "local co = coroutine.wrap(function() coroutine.yield(5) end) assert(co() == 5)\n"
                  "assert(collectgarbage('count') > 0)",
                  &error))
      << error;
}

TEST_F(DomainTest, BinaryChunkIsRefused) {
  lua_State* plain = luaL_newstate();
  // Compiles without running and leaves the function on the stack, where lua_dump takes it from.
  // The source has the same shape as the modules other tests load as text, so only the binary form
  // can be the ground for refusal.
  ASSERT_EQ(luaL_loadstring(plain, "return { T = { Run = function() end } }"), LUA_OK);
  std::string binary;
  // Lua may hand over the chunk in several pieces, hence the append; returning 0 tells it to go
  // on. The final 1 strips the debug information.
  lua_dump(
      plain,
      [](lua_State*, const void* p, size_t n, void* out) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(p), n);
        return 0;
      },
      &binary, 1);
  lua_close(plain);

  std::string error;
  EXPECT_FALSE(domain_.LoadImage(binary, "binary", &error));
  EXPECT_NE(error.find("binary chunk"), std::string::npos) << error;
  EXPECT_FALSE(domain_.loaded());
}

TEST_F(DomainTest, ModuleErrorsAreReportedWithTheirTrace) {
  std::string error;
  EXPECT_FALSE(Run("local function inner() error('broken on purpose') end inner()", &error));
  // One failed call gives exactly one report, and that report carries both the message and the
  // trace, with the name of the local function that raised it.
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("broken on purpose"), std::string::npos);
  EXPECT_NE(errors_[0].find("stack traceback:"), std::string::npos);
  EXPECT_NE(errors_[0].find("inner"), std::string::npos);

  // A syntax error and a chunk that returns no table are load failures.
  EXPECT_FALSE(domain_.LoadImage("return {", "bad", &error));
  // This chunk compiles and runs but returns nothing, so it gets past the parser and fails only on
  // the check of its result.
  EXPECT_FALSE(domain_.LoadImage("local x = 1", "bad", &error));
  EXPECT_NE(error.find("table of types"), std::string::npos);
}

TEST_F(DomainTest, HostFunctionFaultsBecomeModuleErrors) {
  int calls = 0;
  domain_.SetGlobalFunction("host", [&](lua_State* L) {
    // Counted before the argument is checked, so the call refused for its type counts too: 'a',
    // 'fail' and 42 make the 3 expected below.
    ++calls;
    // Strict about the type: Lua's own string conversion would accept the number 42, yet the
    // script expects 'string expected' for it.
    const std::string text = platform::LuaArgs::String(L, 1, "text");
    // The C++ exception has to arrive in the script as an ordinary Lua error, which pcall can
    // catch and whose text still holds this message.
    if (text == "fail") throw platform::LuaHostError("host refused");
    lua_pushstring(L, (text + "!").c_str());
    return 1;
  });
  std::string error;
  EXPECT_TRUE(Run("assert(host('a') == 'a!')\n"
                  "local ok, msg = pcall(host, 'fail') assert(not ok and msg:find('host refused'))\n"
                  "local ok2, msg2 = pcall(host, 42) assert(not ok2 and msg2:find('string expected'))",
                  &error))
      << error;
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(Run("host({})"));
}

// A host function that calls back into the module (as an event broadcast reaches a module
// listener), from the main thread and from inside a coroutine.
TEST_F(DomainTest, HostCallsBackIntoTheModuleFromAnyThreadOfIt) {
  std::optional<platform::LuaFunction> listener;
  domain_.SetGlobalFunction("listen", [&](lua_State* L) {
    platform::LuaArgs::Function(L, 1, "listener");
    // Keeps the function at stack index 1 usable after this host call has returned. A second
    // listen replaces the first listener.
    listener = domain_.Hold(L, 1);
    return 0;
  });
  domain_.SetGlobalFunction("emit", [&](lua_State* L) {
    const long long value = platform::LuaArgs::Integer(L, 1, "value");
    // The argument is pushed on the state passed to the lambda, not on the captured L, and the
    // returned 1 is the number of arguments pushed. A listener that fails makes Call return false,
    // which the script gets as a plain result, not as an error.
    const bool ok = listener && domain_.Call(*listener, [value](lua_State* S) {
      lua_pushinteger(S, value);
      return 1;
    });
    lua_pushboolean(L, ok);
    return 1;
  });
  std::string error;
  // The listener adds 1 from the main thread, then 10 and 100 from the coroutine, which gives 111.
  // The yield between the last two shows that a coroutine can still be suspended and resumed after
  // a callback has run inside it.
  EXPECT_TRUE(Run("local got = 0\n"
                  "listen(function(v) got = got + v end)\n"
                  "assert(emit(1))\n"
                  "local co = coroutine.create(function() assert(emit(10)); coroutine.yield(); assert(emit(100)) end)\n"
                  "assert(coroutine.resume(co)) assert(coroutine.resume(co))\n"
                  "assert(got == 111, got)\n"
                  "listen(function(v) error('listener broke') end)\n"
                  "assert(emit(1) == false)",
                  &error))
      << error;
  ASSERT_EQ(errors_.size(), 1u) << "the failing listener is reported once";
  EXPECT_NE(errors_[0].find("listener broke"), std::string::npos);
}

TEST_F(DomainTest, StaticMethodsAreFoundByNameAndParameterCount) {
  ASSERT_TRUE(domain_.LoadImage(R"(
    local Init = {}
    function Init.Start() end
    function Init:Method() end
    function Init.Two(a, b) end
    function Init.Any(a, ...) end
    return { ETHotfix = { HotfixInit = Init, Empty = {} }, Value = 3 }
  )"));
  // The colon form has a hidden self, so Init:Method() takes one parameter and is not found with
  // 0. Any(a, ...) needs its one fixed parameter but takes more, so 3 matches and 0 does not. A
  // trailing dot, an empty name and a value that is no table find nothing.
  struct Case {
    const char* type;
    const char* method;
    int params;
    bool found;
  } cases[] = {
      {"ETHotfix.HotfixInit", "Start", 0, true},  {"ETHotfix.HotfixInit", "Start", 1, false},
      {"ETHotfix.HotfixInit", "Method", 0, false}, {"ETHotfix.HotfixInit", "Method", 1, true},
      {"ETHotfix.HotfixInit", "Two", 2, true},    {"ETHotfix.HotfixInit", "Any", 3, true},
      {"ETHotfix.HotfixInit", "Any", 0, false},   {"ETHotfix.HotfixInit", "Missing", 0, false},
      {"ETHotfix.Missing", "Start", 0, false},    {"ETHotfix.HotfixInit.", "Start", 0, false},
      {"Value", "Start", 0, false},              {"", "Start", 0, false},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(domain_.FindStaticMethod(c.type, c.method, c.params, &error).has_value(), c.found)
        << c.type << "." << c.method << "/" << c.params << ": " << error;
  }
  // ETHotfix holds only tables, Empty holds nothing and Value is a number, so none of them is
  // listed as a type.
  EXPECT_EQ(domain_.TypeNames(), std::vector<std::string>{"ETHotfix.HotfixInit"});
}

TEST_F(DomainTest, HeldFunctionOutlivingItsDomainIsEmpty) {
  // Held by pointer so that the domain can be destroyed while the function taken from it is still
  // in scope.
  auto domain = std::make_unique<LuaDomain>();
  ASSERT_TRUE(domain->LoadImage("return { T = { Run = function() end } }"));
  auto run = domain->FindStaticMethod("T", "Run", 0);
  ASSERT_TRUE(run);
  EXPECT_TRUE(run->alive());
  domain.reset();
  EXPECT_FALSE(run->alive());
}

// Each case runs a module that never ends by itself: a budget that fails to stop it fails the
// test within seconds.
class BudgetTest : public DomainTest {
 protected:
  // 200,000 instructions and 4 MiB: small enough for a runaway loop to hit them quickly, large
  // enough for the ordinary bodies in these tests.
  BudgetTest() : DomainTest(LuaLimits{200'000, 4ull * 1024 * 1024}) {}
  testsupport::Watchdog deadline_{std::chrono::seconds(20)};
};

// The pcall cases catch the error and loop again, so a stop that a script could catch would never
// end them. The last case asks for 8 MiB in one string, twice the limit, and so fails without any
// slow growth.
TEST_F(BudgetTest, RunawayModulesAreStoppedNamingTheBudget) {
  struct Case {
    const char* body;
    const char* budget;
  } cases[] = {
      {"while true do end", "module.instructionBudget"},
      {"while true do pcall(function() while true do end end) end", "module.instructionBudget"},
      {"local t = {} while true do t[#t + 1] = string.rep('x', 1000) .. #t end", "module.memoryLimitBytes"},
      {"local t = {} while true do pcall(function() t[#t + 1] = string.rep('y', 4096) .. #t end) end",
       "module.memoryLimitBytes"},
      {"local s = string.rep('z', 8 * 1024 * 1024)", "module.memoryLimitBytes"},
  };
  for (const auto& c : cases) {
    // The cases share one domain and one error list; clearing it here makes the count of 1 below
    // belong to this case alone.
    errors_.clear();
    std::string error;
    EXPECT_FALSE(Run(c.body, &error)) << c.body;
    EXPECT_NE(error.find(c.budget), std::string::npos) << c.body << ": " << error;
    EXPECT_EQ(errors_.size(), 1u) << c.body;
    // The domain is usable again, with a fresh budget, once the runaway call is stopped.
    EXPECT_TRUE(Run("local n = 0 for i = 1, 1000 do n = n + i end")) << c.body;
  }
}

// A budget spent inside a callback stops the whole call from the host, and is reported once.
TEST_F(BudgetTest, StopInsideACallbackStopsTheOutermostCall) {
  std::optional<platform::LuaFunction> listener;
  domain_.SetGlobalFunction("listen", [&](lua_State* L) {
    listener = domain_.Hold(L, 1);
    return 0;
  });
  domain_.SetGlobalFunction("emit", [&](lua_State*) {
    // The result is dropped and the host function returns normally, so nothing in this code passes
    // the stop on; the domain itself has to carry it to the outer call.
    domain_.Call(*listener);
    return 0;
  });
  std::string error;
  EXPECT_FALSE(Run("listen(function() while true do end end) emit() while true do end", &error));
  EXPECT_NE(error.find("module.instructionBudget"), std::string::npos) << error;
  // The script has two endless loops but only one report is expected: the second loop must not run
  // on until it uses up a budget of its own.
  EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(BudgetTest, BudgetHoldsPerCallNotPerDomain) {
  ASSERT_TRUE(domain_.LoadImage("return { T = { Run = function() for i = 1, 20000 do end end } }"));
  auto run = domain_.FindStaticMethod("T", "Run", 0);
  ASSERT_TRUE(run);
  // One call runs 20,000 loop steps, well within the 200,000 instructions. Fifty calls make
  // 1,000,000, so a budget counted over the domain's life would run out at about the tenth call.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(domain_.Call(*run)) << i;
}

}  // namespace
