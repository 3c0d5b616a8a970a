// What a newcomer meets at the command line: every bad value stops the command with a message that
// says what is wrong, and nothing runs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// What one run left behind. The window flag is set by the callback that RunZeph passes in, so no
// real window is needed to observe it.
struct Outcome {
  int exitCode = 0;
  std::string errors;
  bool windowOpened = false;
};

// Takes the arguments by value because argv points into these strings' own buffers. The program
// name goes in first: inserting it after argv was filled could move the strings and leave the
// pointers dangling.
Outcome RunZeph(std::vector<std::string> args) {
  args.insert(args.begin(), "zeph");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  std::ostringstream err;
  // Errors are collected by swapping the stream buffer of cerr. It must be put back before `err`
  // is destroyed, or later writes would go to a dead buffer.
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  Outcome o;
  o.exitCode = app::RunCommandLine(static_cast<int>(argv.size()), argv.data(), [&](const auto&) {
    o.windowOpened = true;
    return 0;
  });
  std::cerr.rdbuf(old);
  o.errors = err.str();
  return o;
}

struct BadValue {
  std::vector<std::string> args;
  std::string message;  // part of what stderr must say
};

class CommandLineBadValue : public testing::TestWithParam<BadValue> {};

TEST_P(CommandLineBadValue, StopsWithAMessageNamingTheProblem) {
  // Without either variable, the plain `play` case meets the missing-display message even on a
  // desktop machine.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const Outcome o = RunZeph(GetParam().args);
  EXPECT_NE(o.exitCode, 0);
  EXPECT_FALSE(o.windowOpened);
  EXPECT_NE(o.errors.find(GetParam().message), std::string::npos) << o.errors;
}

// Each message is a fragment, so the wording around it may change. 18446744073709551616 is 2^64,
// one more than an unsigned 64-bit number holds, and "0.2,,0.8" has an empty item in the middle,
// which is reported as ''.
INSTANTIATE_TEST_SUITE_P(
    Values, CommandLineBadValue,
    testing::Values(BadValue{{"sim", "--skill", "nan"}, "'nan' is not a number"},
                    BadValue{{"sim", "--skill", "inf"}, "'inf' is not a number"},
                    BadValue{{"sim", "--skill", "1.5"}, "'1.5' is not from 0 to 1"},
                    BadValue{{"sim", "--skill", "0.2,,0.8"}, "'' is not a number"},
                    BadValue{{"sim", "--skill", "0.2,0.8", "--data-dir", "/tmp/x"}, "--data-dir takes one skill"},
                    BadValue{{"sim", "--seed", "-1"}, "'-1' is not a whole number"},
                    BadValue{{"sim", "--seed", "18446744073709551616"}, "is not from 0 to"},
                    BadValue{{"sim", "--frames", "-5"}, "'-5' is not a whole number"},
                    BadValue{{"sim", "--matches", "abc"}, "'abc' is not a whole number"},
                    BadValue{{"sim", "--matches", "0"}, "'0' is not from 1 to 1000000"},
                    BadValue{{"sim", "--matches", "2.5"}, "'2.5' is not a whole number"},
                    BadValue{{"foo"}, "the commands are play, sim and update"},
                    BadValue{{"play", "--scene", "foo"}, "Player shop"},
                    BadValue{{"play", "--skill", "nan"}, "'nan' is not a number"},
                    BadValue{{"play", "--width", "abc"}, "'abc' is not a whole number"},
                    BadValue{{"play", "--screenshot", "x.png"}, "--frames"},
                    BadValue{{"play"}, "xvfb-run"}));

// The counterpart of the plain `play` case above: same missing display, but a screenshot with a
// frame count gets through to the window callback.
TEST(CommandLine, WithoutADisplayTheScreenshotRunStillOpensItsHiddenWindow) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const Outcome o = RunZeph({"play", "--screenshot", "x.png", "--frames", "2"});
  EXPECT_EQ(o.exitCode, 0) << o.errors;
  EXPECT_TRUE(o.windowOpened);
}

}  // namespace
