// Our kcp channel against a real kcp peer (the Go kcp package, built here), on a clean loopback and
// through a loopback that drops 5% of the packets in a network namespace of the test's own.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/network_manager.h"
#include "tests/platform/net/go_peer.h"
#include "tests/platform/net/length_prefix_packer.h"
#include "tests/platform/net/lossy_loopback.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

class KcpPeerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testsupport::TempDir();
    buildError_ = nettest::GoPeer::Build(folder_->path(), &binary_);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    if (!buildError_.empty()) GTEST_SKIP() << "no real kcp peer: " << buildError_;
  }

  // Sends messages of 1 byte to 32 KB through the echo and checks that each comes back whole, in
  // order. `lossPercent` > 0 adds the drop rule on the echo's port first.
  static void EchoRoundTrips(int lossPercent, std::string* skip) {
    nettest::GoPeer echo;
    const auto port = echo.Serve(binary_, "kcp-echo", 0);
    ASSERT_TRUE(port) << "the kcp echo server did not start";
    if (lossPercent > 0 && !nettest::DropOnPort(*port, lossPercent, skip)) return;

    NetworkOptions options;
    options.kcpConv = 0x7A657068;
    NetworkManager manager(options);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Bytes> received;
    std::vector<std::string> errors;
    std::atomic<bool> wrongThread{false};
    manager.events().message.Subscribe([&](const NetChannelPtr&, const Bytes& payload) {
      if (!manager.IsNetworkThread()) wrongThread = true;
      std::lock_guard lock(mutex);
      received.push_back(payload);
      changed.notify_all();
    });
    manager.events().error.Subscribe([&](const NetChannelPtr&, const NetError& error) {
      std::lock_guard lock(mutex);
      errors.push_back(error.ToString());
      changed.notify_all();
    });
    auto channel = manager.CreateChannel("echo", std::make_unique<nettest::LengthPrefixPacker>(),
                                         "kcp://127.0.0.1:" + std::to_string(*port));
    ASSERT_TRUE(channel);
    channel->Connect();

    std::vector<Bytes> sent;
    std::mt19937 random(lossPercent + 1);
    std::vector<std::size_t> sizes = {1, 2, 3, 100, 1371, 1372, 1373, 1376, 1400, 4096, 16384, 32764, 32768 - 4};
    for (int i = 0; i < 40; ++i) sizes.push_back(std::uniform_int_distribution<std::size_t>(1, 32768 - 4)(random));
    for (std::size_t size : sizes) {
      Bytes message(size);
      for (auto& b : message) b = static_cast<std::uint8_t>(random());
      sent.push_back(message);
      channel->Send(message);
    }
    {
      std::unique_lock lock(mutex);
      changed.wait_for(lock, std::chrono::seconds(60),
                       [&] { return received.size() >= sent.size() || !errors.empty(); });
      ASSERT_TRUE(errors.empty()) << errors.front();
      ASSERT_EQ(received.size(), sent.size());
      for (std::size_t i = 0; i < sent.size(); ++i) {
        ASSERT_EQ(received[i], sent[i]) << "message " << i;
      }
    }
    EXPECT_FALSE(wrongThread) << "events must be raised on the network thread";
    if (lossPercent > 0) {
      EXPECT_GT(nettest::DroppedPackets(), 0) << "the link dropped nothing";
    }
    channel->Disconnect();
  }

  static testsupport::TempDir* folder_;
  static std::string buildError_;
  static std::filesystem::path binary_;
};

testsupport::TempDir* KcpPeerTest::folder_ = nullptr;
std::string KcpPeerTest::buildError_;
std::filesystem::path KcpPeerTest::binary_;

// A Go server that accepts and never reads: what our channel keeps for it stays under its limit,
// and sends past it are refused with an error that says so.
TEST_F(KcpPeerTest, SendsToAPeerThatDoesNotReadAreRefusedPastTheQueueLimit) {
  nettest::GoPeer sink;
  const auto port = sink.Serve(binary_, "kcp-sink", 0);
  ASSERT_TRUE(port) << "the kcp sink did not start";
  NetworkOptions options;
  options.kcpSendQueueBytes = 1 << 20;
  NetworkManager manager(options);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> errors;
  manager.events().error.Subscribe([&](const NetChannelPtr&, const NetError& error) {
    std::lock_guard lock(mutex);
    errors.push_back(error.ToString());
    changed.notify_all();
  });
  auto channel = manager.CreateChannel("sink", std::make_unique<nettest::LengthPrefixPacker>(),
                                       "kcp://127.0.0.1:" + std::to_string(*port));
  channel->Connect();
  // 64 MB offered in 16 KB packets, a little at a time so the peer's window can close.
  const Bytes packet(16384, 0x5A);
  for (int i = 0; i < 4096; ++i) {
    channel->Send(packet);
    if (i % 64 == 63) {
      std::unique_lock lock(mutex);
      if (changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return !errors.empty(); })) break;
    }
  }
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return !errors.empty(); }))
      << "64 MB went to a peer that reads nothing without a word";
  EXPECT_NE(errors.front().find("kcp send queue to kcp://127.0.0.1:" + std::to_string(*port) + " is full"), std::string::npos)
      << errors.front();
  EXPECT_NE(errors.front().find("limit kcpSendQueueBytes = 1048576"), std::string::npos) << errors.front();
  EXPECT_TRUE(channel->IsConnected()) << "a full queue drops the packet, not the connection";
}

TEST_F(KcpPeerTest, EchoesMessagesOfOneByteTo32KbInOrder) {
  std::string skip;
  EchoRoundTrips(0, &skip);
}

TEST_F(KcpPeerTest, EchoesEverythingThroughALinkDropping5Percent) {
  std::string skip;
  // Two reasons can stop this test: the returned text says why there is no namespace, and skip is
  // filled inside it when the drop rule can't be set. Both are turned into a skip here because
  // GTEST_SKIP only leaves the function it stands in.
  const std::string noNamespace = nettest::RunInOwnNetNamespace([&] { EchoRoundTrips(5, &skip); });
  if (!noNamespace.empty()) GTEST_SKIP() << noNamespace;
  if (!skip.empty()) GTEST_SKIP() << skip;
}

}  // namespace
}  // namespace platform
