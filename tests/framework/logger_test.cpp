#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/game_env.h"
#include "framework/core/log/log.h"
#include "framework/core/log/logger_q.h"
#include "tests/framework/console_capture.h"

namespace framework {
namespace {

using engine::LogChannel;
using frameworktest::ConsoleCapture;
using Line = ConsoleCapture::Line;

class LoggerTest : public testing::Test {
 protected:
  // The table ends in Make, where emergency lines are dropped, so without this reset the next test
  // would start in that environment.
  void TearDown() override { SetCurrentGameEnv(GameMakeEnv::Dev); }
  ConsoleCapture console;
};

struct LogCase {
  const char* name;
  GameMakeEnv env;
  std::function<void()> write;
  std::optional<Line> expected;  // nullopt: nothing is written
};

TEST_F(LoggerTest, WritesOnePrefixedLineOnTheLevelsChannel) {
  // The lambdas in the table hold this string and the null pointer by reference, so both must
  // outlive the loop that runs them.
  const std::string owned = "from a std::string";
  const char* none = nullptr;
  const std::vector<LogCase> cases = {
      {"debug", GameMakeEnv::Dev, [] { Log::Debug("d"); }, Line{LogChannel::Normal, "[Debug] ==> d"}},
      {"info", GameMakeEnv::Dev, [&] { Log::Info(owned); }, Line{LogChannel::Normal, "[Info] ==> from a std::string"}},
      {"warning goes to the normal channel", GameMakeEnv::Dev, [] { Log::Warning("w"); },
       Line{LogChannel::Normal, "[Warning] ==> w"}},
      {"error goes to the error channel", GameMakeEnv::Dev, [] { Log::Error("网络错误"); },
       Line{LogChannel::Error, "[Error] ==> 网络错误"}},
      {"empty error is the prefix alone", GameMakeEnv::Dev, [] { Log::Error(""); },
       Line{LogChannel::Error, "[Error] ==> "}},
      {"none error writes nothing", GameMakeEnv::Dev, [] { Log::Error(nullptr); }, std::nullopt},
      {"null const char* is none", GameMakeEnv::Dev, [&] { Log::Info(none); }, std::nullopt},
      {"nullopt is none", GameMakeEnv::Dev, [] { Log::Warning(std::nullopt); }, std::nullopt},
      {"LoggerQ.Warr is the warning level", GameMakeEnv::Dev, [] { LoggerQ::Warr("x"); },
       Line{LogChannel::Normal, "[Warning] ==> x"}},
      {"emergency in Dev", GameMakeEnv::Dev, [] { LoggerQ::LogMessage(LogLevels::Emergency, "e"); },
       Line{LogChannel::Normal, "[Emergency] ==> e"}},
      {"emergency in Make writes nothing", GameMakeEnv::Make,
       [] { LoggerQ::LogMessage(LogLevels::Emergency, "e"); }, std::nullopt},
      {"other levels in Make still write", GameMakeEnv::Make, [] { LoggerQ::LogMessage(LogLevels::Critical, "c"); },
       Line{LogChannel::Normal, "[Critical] ==> c"}},
      {"notice", GameMakeEnv::Dev, [] { LoggerQ::LogMessage(LogLevels::Notice, "n"); },
       Line{LogChannel::Normal, "[Notice] ==> n"}},
      {"alert", GameMakeEnv::Dev, [] { LoggerQ::LogMessage(LogLevels::Alert, "a"); },
       Line{LogChannel::Normal, "[Alert] ==> a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row must see only its own output; lines left from the row before would fail the
    // comparison.
    console.clear();
    // The environment has to be in place before the call: the same emergency message writes a line
    // in Dev and nothing in Make.
    SetCurrentGameEnv(c.env);
    c.write();
    // Turning the optional into a list of zero or one lines lets one comparison check count,
    // channel and text, so a duplicate line fails too.
    std::vector<Line> expected;
    if (c.expected) expected.push_back(*c.expected);
    EXPECT_EQ(console.lines(), expected);
  }
}

TEST_F(LoggerTest, ExceptionTextNamesNestedExceptions) {
  try {
    try {
      throw std::out_of_range("index 7");
    } catch (...) {
      // This must run inside the catch block, because it attaches the exception being handled
      // there, the out_of_range, to the new runtime_error.
      std::throw_with_nested(std::runtime_error("load failed"));
    }
  } catch (const std::exception& e) {
    Log::Error(e);
  }
  ASSERT_EQ(console.lines().size(), 1u);
  const std::string& text = console.lines()[0].text;
  EXPECT_EQ(console.lines()[0].channel, LogChannel::Error);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(text.rfind("[Error] ==> ", 0), 0u) << text;
  EXPECT_NE(text.find("load failed ---> std::out_of_range: index 7"), std::string::npos) << text;
}

TEST_F(LoggerTest, AnExceptionIsLoggedWithTheStackOfTheCall) {
  Log::Error(std::runtime_error("boom"));
  ASSERT_EQ(console.lines().size(), 1u);
  const std::string& text = console.lines()[0].text;
  EXPECT_EQ(console.lines()[0].channel, LogChannel::Error);
  EXPECT_EQ(text.rfind("[Error] ==> std::runtime_error: boom\n   at ", 0), 0u) << text;
  EXPECT_NE(text.find("framework_tests"), std::string::npos) << "frames name their module: " << text;
  // The first break ends the message line, so three breaks mean the stack goes on past its first
  // frame.
  EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 3) << text;
}

TEST_F(LoggerTest, NoMessageCodeIsLogged) {
  LoggerQ::LoadNetMessageConfig();
  // The filter stays empty after the config is loaded, so ordinary, zero, negative and extreme
  // codes must all answer false.
  for (std::int32_t code : {0, 1, 1001, -1, INT_MAX, INT_MIN}) {
    EXPECT_FALSE(LoggerQ::IsLogByMessageCode(code)) << code;
  }
  EXPECT_TRUE(LoggerQ::netLogMessageFilter().empty());
}

}  // namespace
}  // namespace framework
