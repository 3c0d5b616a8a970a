// Channels of the network manager: which addresses make one, and the events of a connection that
// fails, and of a send to a channel that is not open.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <asio.hpp>

#include <gtest/gtest.h>

#include "platform/net/network_manager.h"
#include "tests/platform/net/length_prefix_packer.h"

namespace platform {
namespace {

TEST(NetworkManagerTest, MakesChannelsOnlyForWellFormedAddresses) {
  NetworkManager manager;
  // In order: no scheme, a scheme that makes no channel, nothing after the scheme, no host, no
  // port, port 0, a port one past 65535, letters after the digits, an IPv6 host without brackets,
  // and empty brackets.
  const char* refused[] = {"", "udp://127.0.0.1:5000", "tcp://", "tcp://:5000", "tcp://127.0.0.1", "tcp://127.0.0.1:0",
                           "tcp://127.0.0.1:65536", "tcp://127.0.0.1:50a", "kcp://::1:5000", "tcp://[]:5000"};
  for (const char* address : refused)
    EXPECT_EQ(manager.CreateChannel("x", std::make_unique<nettest::LengthPrefixPacker>(), address), nullptr) << address;
  EXPECT_EQ(manager.CreateChannel("x", nullptr, "tcp://127.0.0.1:5000"), nullptr) << "a channel needs a packer";
  // Brackets keep the colons of an IPv6 host apart from the one before the port. The host is
  // stored without them and ToString puts them back.
  auto v6 = manager.CreateChannel("x", std::make_unique<nettest::LengthPrefixPacker>(), "kcp://[::1]:5000");
  ASSERT_NE(v6, nullptr);
  EXPECT_EQ(v6->address().host, "::1");
  EXPECT_EQ(v6->address().protocol, NetProtocol::Kcp);
  EXPECT_EQ(v6->address().ToString(), "kcp://[::1]:5000");
}

TEST(NetworkManagerTest, ARefusedConnectionRaisesErrorThenClosedOnTheNetworkThread) {
  // A port that was free a moment ago: nothing listens there.
  asio::io_context io;
  // Port 0 lets the system choose a free port; it has to be read before close, while the acceptor
  // still has an endpoint.
  asio::ip::tcp::acceptor probe(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const auto port = probe.local_endpoint().port();
  probe.close();

  NetworkManager manager;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> seen;
  // Holds true as long as each event so far came on the network thread, despite its name; one
  // event from elsewhere makes it false for good.
  bool offThread = true;
  // Runs inside the event handlers while the test thread waits, so the mutex guards both seen and
  // offThread.
  auto note = [&](std::string what) {
    std::lock_guard lock(mutex);
    offThread = offThread && manager.IsNetworkThread();
    seen.push_back(std::move(what));
    changed.notify_all();
  };
  // Subscribed before Connect, so that no event can be raised before its handler is there.
  manager.events().connected.Subscribe([&](const NetChannelPtr&) { note("connected"); });
  manager.events().error.Subscribe([&](const NetChannelPtr&, const NetError& e) {
    note(e.code == asio::error::not_connected ? "error: not connected" : "error");
  });
  manager.events().closed.Subscribe([&](const NetChannelPtr&, const NetError&) { note("closed"); });
  auto channel = manager.CreateChannel("x", std::make_unique<nettest::LengthPrefixPacker>(),
                                       "tcp://127.0.0.1:" + std::to_string(port));
  channel->Connect();
  {
    // The predicate is checked before waiting, so events that came before this line count too.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() >= 2; }));
  }
  // The channel has closed by now: the send must add one error with not_connected, and no second
  // closed.
  channel->Send({1, 2, 3});
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() >= 3; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"error", "closed", "error: not connected"}));
  EXPECT_TRUE(offThread);
  EXPECT_FALSE(channel->IsConnected());
}

}  // namespace
}  // namespace platform
