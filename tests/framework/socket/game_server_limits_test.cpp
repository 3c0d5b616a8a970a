// The game server as an operator runs it, against real clients: one client that does not read must
// not hold up the others; connections are capped and time out; running out of descriptors costs no
// busy loop; kcp sessions are capped, time out, and are closed when their peer reads nothing; SIGTERM
// ends it cleanly; and every connection event is a line of its log.

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/socket/orvik_message_package.h"
#include "platform/net/network_manager.h"
#include "tests/framework/socket/echo_message.h"
#include "tests/framework/socket/game_server_process.h"
#include "tests/framework/socket/tcp_test_client.h"
#include "tests/platform/net/go_peer.h"
#include "tests/support/temp_dir.h"

namespace framework {
namespace {

using sockettest::TcpTestClient;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// CPU seconds (user + system) the process has used.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) fields >> skip;
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class GameServerLimitsTest : public testing::Test {
 protected:
  void Start(const std::vector<std::string>& args, const std::vector<std::string>& prefix = {}) {
    ASSERT_TRUE(server.Start(dir.path() / "server.log", args, prefix)) << "cannot start " << ZEPH_GAME_SERVER;
  }
  // One echo round trip of `size` bytes; false when the answer did not come (or was wrong) in time.
  bool RoundTrip(TcpTestClient& client, std::size_t size = 64, std::chrono::milliseconds timeout = 5s) {
    auto [request, answer] = sockettest::EchoPair(size, random);
    return client.Send(request) && client.Read(answer.size(), timeout) == answer;
  }

  testsupport::TempDir dir;
  sockettest::GameServerProcess server;
  std::mt19937 random{7};
};

TEST_F(GameServerLimitsTest, AClientThatDoesNotReadHoldsUpNoOneAndIsClosedPastItsOutputBound) {
  Start({"--max-output-bytes", "1048576"});
  TcpTestClient stalled;
  ASSERT_TRUE(stalled.Connect(server.tcpPort));
  // 64 MB of echo requests, never reading an answer: the server's answers back up at once.
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    std::mt19937 r(1);
    const Bytes request = sockettest::EchoPair(32000, r).first;
    for (int i = 0; i < 2000 && !stop; ++i)
      if (!stalled.Send(request)) return;
  });
  std::this_thread::sleep_for(100ms);
  TcpTestClient other;
  ASSERT_TRUE(other.Connect(server.tcpPort));
  const auto begin = std::chrono::steady_clock::now();
  int answered = 0;
  while (answered < 200 && RoundTrip(other, 64, 2s)) ++answered;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_EQ(answered, 200) << "a client that reads got no answer while another did not read";
  EXPECT_LT(seconds, 10.0);
  EXPECT_TRUE(server.LogShows("closed: over 1048576 bytes of answers unread: the client does not read")) << server.Log();
  stop = true;
  stalled.Close();  // ends the flood's blocked send, if any
  flood.join();
  EXPECT_TRUE(RoundTrip(other)) << "the server serves on";
}

TEST_F(GameServerLimitsTest, ConnectionsPastTheCapAreClosedAtOnceAndEachEventIsLogged) {
  Start({"--max-connections", "3"});
  std::vector<TcpTestClient> clients(3);
  for (auto& client : clients) {
    ASSERT_TRUE(client.Connect(server.tcpPort));
    ASSERT_TRUE(RoundTrip(client));
  }
  TcpTestClient extra;
  ASSERT_TRUE(extra.Connect(server.tcpPort));
  EXPECT_TRUE(extra.ClosedByServer(5s)) << "a fourth connection was kept";
  EXPECT_TRUE(server.LogShows("refused: at the cap of 3 connections")) << server.Log();
  clients[0].Close();
  EXPECT_TRUE(server.LogShows("closed: the client closed the connection (2 open)")) << server.Log();
  TcpTestClient again;
  ASSERT_TRUE(again.Connect(server.tcpPort));
  EXPECT_TRUE(RoundTrip(again)) << "a place freed is taken again";
  EXPECT_TRUE(server.LogShows("connected (3 open)")) << server.Log();
}

TEST_F(GameServerLimitsTest, SilentClientsAreClosedAfterTheHandshakeAndIdleTimeouts) {
  Start({"--handshake-timeout-ms", "300", "--idle-timeout-ms", "800"});
  TcpTestClient mute, quiet, talker;
  ASSERT_TRUE(mute.Connect(server.tcpPort));
  ASSERT_TRUE(quiet.Connect(server.tcpPort));
  ASSERT_TRUE(talker.Connect(server.tcpPort));
  ASSERT_TRUE(RoundTrip(quiet));
  // Half a message is no handshake.
  ASSERT_TRUE(mute.Send({0x00, 0x7F, 0x00}));
  const auto begin = std::chrono::steady_clock::now();
  bool talkerServed = true;
  while (std::chrono::steady_clock::now() - begin < 1500ms) {
    talkerServed = talkerServed && RoundTrip(talker);
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(mute.ClosedByServer(1s));
  EXPECT_TRUE(quiet.ClosedByServer(1s));
  EXPECT_TRUE(talkerServed && RoundTrip(talker)) << "a client that talks is kept";
  EXPECT_TRUE(server.LogShows("closed: no whole message within the handshake timeout of 300 ms")) << server.Log();
  EXPECT_TRUE(server.LogShows("closed: idle for the timeout of 800 ms")) << server.Log();
}

TEST_F(GameServerLimitsTest, OutOfDescriptorsTheServerWaitsInsteadOfSpinning) {
  // About fifty descriptors for clients.
  Start({}, {"/bin/sh", "-c", "ulimit -n 64 && exec \"$0\" \"$@\""});
  std::vector<TcpTestClient> clients(90);
  for (auto& client : clients) ASSERT_TRUE(client.Connect(server.tcpPort));
  ASSERT_TRUE(server.LogShows("out of file descriptors")) << server.Log();
  const double before = CpuSeconds(server.process.pid());
  std::this_thread::sleep_for(1s);
  const double used = CpuSeconds(server.process.pid()) - before;
  EXPECT_LT(used, 0.25) << "the server spun on a listener it could not take from";
  // With descriptors back it accepts again.
  for (auto& client : clients) client.Close();
  TcpTestClient late;
  ASSERT_TRUE(late.Connect(server.tcpPort));
  EXPECT_TRUE(RoundTrip(late, 64, 5s));
}

TEST_F(GameServerLimitsTest, SigtermClosesEverythingAndExitsCleanly) {
  Start({});
  TcpTestClient client;
  ASSERT_TRUE(client.Connect(server.tcpPort));
  ASSERT_TRUE(RoundTrip(client));
  ASSERT_EQ(kill(server.process.pid(), SIGTERM), 0);
  EXPECT_TRUE(client.ClosedByServer(5s));
  EXPECT_EQ(server.process.Wait(), 0);
  EXPECT_NE(server.Log().find("shut down: closed 1 tcp connections and 0 kcp sessions"), std::string::npos)
      << server.Log();
}

// Kcp clients of our own network package: what arrives, and errors.
struct KcpClients {
  explicit KcpClients(std::uint16_t port) : port(port) {
    manager.events().message.Subscribe([this](const platform::NetChannelPtr& channel, const Bytes&) {
      std::lock_guard lock(mutex);
      ++answers[channel->name()];
    });
  }
  platform::NetChannelPtr Open(const std::string& name) {
    auto channel = manager.CreateChannel(name, std::make_unique<OrvikMessagePackage>(),
                                         "kcp://127.0.0.1:" + std::to_string(port));
    channel->Connect();
    std::mt19937 r(3);
    channel->Send(sockettest::EchoPair(64, r).first);
    return channel;
  }
  int Answers(const std::string& name) {
    std::lock_guard lock(mutex);
    return answers[name];
  }
  std::uint16_t port;
  platform::NetworkManager manager;
  std::mutex mutex;
  std::map<std::string, int> answers;
};

TEST_F(GameServerLimitsTest, KcpSessionsAreCappedAndTimeOut) {
  Start({"--max-kcp-sessions", "2", "--idle-timeout-ms", "500"});
  KcpClients kcp(server.kcpPort);
  auto a = kcp.Open("a");
  auto b = kcp.Open("b");
  const auto until = [](const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    return done();
  };
  ASSERT_TRUE(until([&] { return kcp.Answers("a") == 1 && kcp.Answers("b") == 1; }, 5s));
  auto c = kcp.Open("c");
  EXPECT_TRUE(server.LogShows("refused: at the cap of 2 sessions")) << server.Log();
  EXPECT_EQ(kcp.Answers("c"), 0);
  a->Disconnect();
  b->Disconnect();
  EXPECT_TRUE(server.LogShows("session closed: idle for the timeout of 500 ms (0 open)", 5s)) << server.Log();
  // Places freed: the third client's resends now open its session.
  EXPECT_TRUE(until([&] { return kcp.Answers("c") == 1; }, 5s));
}

TEST_F(GameServerLimitsTest, AKcpPeerThatDoesNotReadIsClosedPastTheSendQueueBound) {
  testsupport::TempDir goFolder;
  std::filesystem::path binary;
  const std::string buildError = nettest::GoPeer::Build(goFolder.path(), &binary);
  if (!buildError.empty()) GTEST_SKIP() << "no real kcp peer: " << buildError;
  Start({"--kcp-send-queue-bytes", "1048576"});
  const long startKb = sockettest::ResidentKb(server.process.pid());
  nettest::GoPeer flood;
  ASSERT_TRUE(flood.Dial(binary, "kcp-flood", server.kcpPort));
  EXPECT_TRUE(server.LogShows("session closed: over 1048576 bytes of answers unacknowledged: the peer does not read", 20s))
      << server.Log();
  EXPECT_LT(sockettest::ResidentKb(server.process.pid()) - startKb, 64 * 1024) << "the server grew by more than 64 MB";
}

}  // namespace
}  // namespace framework
