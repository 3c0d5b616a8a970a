// What a player sees of the logs: warnings and errors on stderr, the rest only with --verbose, and
// never a log line on stdout, which carries the command's own output.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/console_policy.h"
#include "engine/core/console.h"
#include "tests/support/temp_dir.h"

namespace {

using app::ConsolePolicy;
using engine::LogChannel;

TEST(ConsolePolicy, ShowsWarningsAndErrorsByDefaultAndEverythingWhenVerbose) {
  struct Case {
    LogChannel channel;
    const char* line;
    bool shown, shownVerbose;
  };
  // The channel is decided first: an Error line shows even without a tag. On the Normal channel
  // the tag at the start of the line decides, so "[Warning]" and "[Critical]" show by default
  // while "[Info]", "[Debug]" and untagged lines wait for verbose. The last row pins the match to
  // the start of the line, since the same tag further along does not count.
  const Case cases[] = {
      {LogChannel::Error, "[Error] ==> 游戏版本解析失败", true, true},
      {LogChannel::Error, "a game class's error line", true, true},
      {LogChannel::Normal, "[Warning] ==> asset not mapped: icon_mapping", true, true},
      {LogChannel::Normal, "[Critical] ==> disk full", true, true},
      {LogChannel::Normal, "[Info] ==> 启动进入Hotfix环境", false, true},
      {LogChannel::Normal, "[Debug] ==> 所有资源都更新完成。", false, true},
      {LogChannel::Normal, "初始化广告SDK", false, true},
      {LogChannel::Normal, "a line that only mentions [Warning] ==> later", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConsolePolicy::Shows(c.channel, c.line, false), c.shown) << c.line;
    EXPECT_EQ(ConsolePolicy::Shows(c.channel, c.line, true), c.shownVerbose) << c.line;
  }
}

TEST(ConsolePolicy, TheEarlierDestinationComesBackWhenItEnds) {
  // `seen` is declared before the sink that appends to it by reference, and the earlier sink goes
  // back before the test returns, so no later log line can reach a dead vector.
  std::vector<std::string> seen;
  const engine::Console::Sink before =
      engine::Console::SetSink([&](LogChannel, std::string_view line) { seen.emplace_back(line); });
  { const ConsolePolicy policy(false); }
  engine::Console::Log("after");
  engine::Console::SetSink(before);
  EXPECT_EQ(seen, std::vector<std::string>{"after"});
}

// The descriptor's output while `run` runs, read back from a file.
template <class F>
std::string Captured(int fd, const std::string& path, F run) {
  // Text already buffered belongs to the old destination. Without this flush it would be written
  // after the switch and end up in the captured file.
  std::fflush(nullptr);
  const int saved = dup(fd);
  const int file = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  dup2(file, fd);
  close(file);
  run();
  // Buffered output has to reach the file while the descriptor still points there; after the next
  // dup2 it would go to the restored destination and be missing from the result.
  std::fflush(nullptr);
  dup2(saved, fd);
  close(saved);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ConsolePolicy, UpdateKeepsLogLinesOffStdout) {
  testsupport::TempDir dir;
  std::vector<std::string> args{"zeph", "update", "--remote", "http://127.0.0.1:9", "--data-dir", dir.path().string(),
                                "--timeout", "5"};
  // These pointers refer to the characters inside `args`, so `args` must not grow or change until
  // the command has returned.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  std::string errors;
  // The captures are nested: the inner one redirects stderr and runs the command while the outer
  // one already holds stdout, so a single run fills both texts.
  const std::string out = Captured(STDOUT_FILENO, (dir.path() / "out.txt").string(), [&] {
    errors = Captured(STDERR_FILENO, (dir.path() / "err.txt").string(),
                      [&] { app::RunCommandLine(static_cast<int>(argv.size()), argv.data()); });
  });
  EXPECT_EQ(out.find("==>"), std::string::npos) << out;
  EXPECT_EQ(errors.find("[Info] ==> "), std::string::npos) << errors;
  EXPECT_EQ(errors.find("[Debug] ==> "), std::string::npos) << errors;
}

}  // namespace
