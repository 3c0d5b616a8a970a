// Our kcp channel against our game server with many large messages in flight at once: on a clean
// loopback, and through loopbacks that drop 1, 5 and 20% of the packets in a network namespace of
// the test's own. Every message must come back, whole and in order, and the link must never be
// declared dead while the server answers.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/socket/orvik_message_package.h"
#include "platform/net/network_manager.h"
#include "tests/framework/socket/echo_message.h"
#include "tests/framework/socket/game_server_process.h"
#include "tests/platform/net/lossy_loopback.h"
#include "tests/support/temp_dir.h"

namespace framework {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Sends `count` echo requests of `size` bytes at once and waits for every answer.
void Pipeline(int lossPercent, int count, std::size_t size, std::string* skip) {
  testsupport::TempDir dir;
  sockettest::GameServerProcess server;
  ASSERT_TRUE(server.Start(dir.path() / "server.log")) << "cannot start " << ZEPH_GAME_SERVER;
  if (lossPercent > 0 && !nettest::DropOnPort(server.kcpPort, lossPercent, skip)) return;

  platform::NetworkManager manager;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Bytes> received;
  std::vector<std::string> errors;
  manager.events().message.Subscribe([&](const platform::NetChannelPtr&, const Bytes& payload) {
    std::lock_guard lock(mutex);
    received.push_back(payload);
    changed.notify_all();
  });
  manager.events().error.Subscribe([&](const platform::NetChannelPtr&, const platform::NetError& error) {
    std::lock_guard lock(mutex);
    errors.push_back(error.ToString());
    changed.notify_all();
  });
  auto channel = manager.CreateChannel("pipeline", std::make_unique<OrvikMessagePackage>(),
                                       "kcp://127.0.0.1:" + std::to_string(server.kcpPort));
  ASSERT_TRUE(channel);
  channel->Connect();
  std::mt19937 random(static_cast<unsigned>(lossPercent * 1000 + count));
  std::vector<Bytes> answers;
  for (int i = 0; i < count; ++i) {
    auto [request, answer] = sockettest::EchoPair(size, random);
    answers.push_back(std::move(answer));
    channel->Send(std::move(request));
  }
  std::unique_lock lock(mutex);
  changed.wait_for(lock, std::chrono::seconds(120), [&] { return received.size() >= answers.size() || !errors.empty(); });
  ASSERT_TRUE(errors.empty()) << errors.front() << " after " << received.size() << " of " << count << " answers";
  ASSERT_EQ(received.size(), answers.size());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    ASSERT_EQ(received[i], answers[i]) << "answer " << i;
  }
  if (lossPercent > 0) {
    EXPECT_GT(nettest::DroppedPackets(), 0) << "the link dropped nothing";
  }
}

// 100 messages of 14.7 KB: 1.47 MB in flight.
TEST(KcpPipelineTest, AHundredLargeMessagesInFlightAllComeBackOnACleanLoopback) {
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::string skip;
    Pipeline(0, 100, 14700, &skip);
    if (HasFatalFailure()) return;
  }
}

TEST(KcpPipelineTest, ThirtyLargeMessagesInFlightAllComeBackThroughLossyLinks) {
  for (int loss : {1, 5, 20}) {
    SCOPED_TRACE(std::to_string(loss) + "% loss");
    std::string skip;
    const std::string noNamespace = nettest::RunInOwnNetNamespace([&] { Pipeline(loss, 30, 14700, &skip); });
    if (!noNamespace.empty()) GTEST_SKIP() << noNamespace;
    if (!skip.empty()) GTEST_SKIP() << skip;
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace framework
