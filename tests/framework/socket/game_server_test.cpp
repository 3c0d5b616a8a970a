// The socket against the test game server, over tcp and over kcp: real-looking requests and their
// answers, an echo of every field kind up to the largest message, and a broken frame from the server.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/socket/a_message_protocol.h"
#include "tests/framework/socket/socket_fixture.h"
#include "tests/platform/net/child_process.h"

namespace framework {
namespace {

// The result starts at -1, which is neither of the answers the test expects, 0 for accepted and 1
// for refused.
struct Login {
  int result = -1;
  std::int64_t user = 0;
  std::string nickname;
};

// Writes into a list owned by the test, because the registry's factory creates the parser and the
// test never holds it. The list must outlive each parser that refers to it.
struct LoginParser : AMessageProtocol {
  explicit LoginParser(std::vector<Login>& out) : out_(out) {}
  void Parse(IMessageReader& reader) override {
    Login login;
    // Each read takes the next bytes of the message, so the order int, long, text is the format
    // itself and can't be rearranged.
    login.result = reader.ReadInt();
    login.user = reader.ReadLong();
    login.nickname = reader.ReadString();
    out_.push_back(login);
  }
  std::vector<Login>& out_;
};

struct ReportParser : AMessageProtocol {
  explicit ReportParser(std::vector<std::vector<int>>& out) : out_(out) {}
  void Parse(IMessageReader& reader) override {
    const int match = reader.ReadInt();
    const int rank = reader.ReadInt();
    out_.push_back({match, rank, reader.ReadInt()});
  }
  std::vector<std::vector<int>>& out_;
};

class GameServerTest : public sockettest::SocketFixture, public testing::WithParamInterface<NetworkType> {
 protected:
  void SetUp() override {
    SocketFixture::SetUp();
    ASSERT_TRUE(server.Start({ZEPH_GAME_SERVER})) << "cannot start " << ZEPH_GAME_SERVER;
    // The server prints its ports once it is listening. Waiting for that line gives the test the
    // port numbers and keeps it from connecting too early.
    const auto line = server.ReadLine(std::chrono::seconds(10));
    ASSERT_TRUE(line) << "the game server did not say where it listens";
    // The offset 4 steps over "tcp=", and the conversion stops at the first character that isn't a
    // digit, so text after the number does no harm.
    tcpPort = std::stoi(line->substr(line->find("tcp=") + 4));
    kcpPort = std::stoi(line->substr(line->find("kcp=") + 4));
    auto& registry = MessageProtocolRegistry::Instance();
    // The parsers are registered before the connection is made, so an answer can't arrive without
    // one. The key ends in the protocol number the parser handles.
    registry.RegisterModule("ETModel.S2C.Protocol_Parse_1001", [this] { return std::make_shared<LoginParser>(logins); });
    registry.RegisterModule("ETModel.S2C.Protocol_Parse_1201", [this] { return std::make_shared<ReportParser>(reports); });
    socket->Connect(GetParam(), "127.0.0.1", GetParam() == NetworkType::tcp ? tcpPort : kcpPort);
    ASSERT_TRUE(PumpUntil([&] { return connected == 1; }));
  }

  nettest::ChildProcess server;
  int tcpPort = 0;
  int kcpPort = 0;
  std::vector<Login> logins;
  std::vector<std::vector<int>> reports;
};

TEST_P(GameServerTest, AnswersLoginAndMatchReports) {
  // The spaces around the name are trimmed on sending, which is why the answer greets "Player
  // alice".
  socket->WriteBegin(1001), socket->AddStr(" alice "), socket->AddStr("token"), socket->SendMessage();
  socket->WriteBegin(1001), socket->AddStr(nullptr), socket->AddStr("token"), socket->SendMessage();
  socket->WriteBegin(1201), socket->AddInt(42), socket->AddShort(3), socket->AddShort(1), socket->AddBool(true),
      socket->AddFloat(61.5f), socket->SendMessage();
  // Waits for both kinds of answer, since they land in separate lists. Within the login list the
  // order follows the requests, so index 1 is the absent account.
  ASSERT_TRUE(PumpUntil([&] { return logins.size() == 2 && reports.size() == 1; }));
  EXPECT_EQ(logins[0].result, 0);
  EXPECT_GT(logins[0].user, 0);
  EXPECT_EQ(logins[0].nickname, "Player alice");
  EXPECT_EQ(logins[1].result, 1) << "an absent account is refused";
  EXPECT_EQ(reports[0], (std::vector<int>{42, 1, 80}));
  EXPECT_TRUE(errors.empty());
}

TEST_P(GameServerTest, EchoesEveryFieldKindToTheModulesEntryUpToTheLargestMessage) {
  struct Echo {
    int protocol;
    std::uint8_t b;
    std::int16_t s;
    std::uint16_t us;
    std::int32_t i;
    std::int64_t l;
    float f;
    bool flag;
    std::string text;
  };
  std::vector<Echo> echoes;
  // Takes the answers that go to the module instead of a registered parser. Values in braces are
  // evaluated left to right, so the reads follow the field order; ordinary function arguments
  // would not promise that.
  ReceiverTransferCenter::hotfixProtocolCenter = [&](std::int32_t protocol, IMessageReader& r) {
    Echo e{protocol, r.ReadByte(), r.ReadShort(), r.ReadUShort(), r.ReadInt(), r.ReadLong(), r.ReadFloat(),
           r.ReadBool(), r.ReadString()};
    echoes.push_back(std::move(e));
  };
  const std::int32_t moduleIds[] = {-1};
  socket->SetHotFix(moduleIds);
  // 8 head + 1 + 2 + 2 + 4 + 8 + 4 + 1 + 2 = 32 bytes before the text; 32735 fills a message.
  const std::vector<std::size_t> textSizes = {0, 1, 1400, 10000, 32735};
  for (std::size_t n : textSizes) {
    socket->WriteBegin(1);
    socket->AddByte(0xAB), socket->AddShort(-12345), socket->AddUShort(54321), socket->AddInt(-7),
        socket->AddLong(-1234567890123LL), socket->AddFloat(-0.15625f), socket->AddBool(true);
    socket->AddStr(std::string(n, 'z'));
    socket->SendMessage();
  }
  ASSERT_TRUE(PumpUntil([&] { return echoes.size() == textSizes.size(); }, std::chrono::seconds(20)));
  // Answers carry no request number and are matched by position, so the transport has to keep
  // their order.
  for (std::size_t k = 0; k < textSizes.size(); ++k) {
    SCOPED_TRACE(textSizes[k]);
    const Echo& e = echoes[k];
    EXPECT_EQ(e.protocol, 1);
    EXPECT_EQ(e.b, 0xAB);
    EXPECT_EQ(e.s, -12345);
    EXPECT_EQ(e.us, 54321);
    EXPECT_EQ(e.i, -7);
    EXPECT_EQ(e.l, -1234567890123LL);
    // -0.15625 is -5/32 and has an exact binary form, so comparing floats for equality is sound
    // here.
    EXPECT_EQ(e.f, -0.15625f);
    EXPECT_TRUE(e.flag);
    EXPECT_EQ(e.text, std::string(textSizes[k], 'z'));
  }
}

TEST_P(GameServerTest, ABrokenFrameFromTheServerIsAnErrorAndClosesTheChannel) {
  // Protocol 3 asks the test server to send back a frame that can't be valid.
  socket->WriteBegin(3), socket->SendMessage();
  ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
  EXPECT_NE(errors.front().find("broken frame"), std::string::npos) << errors.front();
  // The channel object is still there after the error, only no longer connected; DisConntect is
  // what drops it and makes the getter return null.
  EXPECT_FALSE(socket->GetConnectChannel()->IsConnected());
  socket->DisConntect();
  EXPECT_EQ(socket->GetConnectChannel(), nullptr);
}

// Runs each test above once over tcp and once over kcp. The transport's name becomes part of the
// test name, so it must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Transports, GameServerTest, testing::Values(NetworkType::tcp, NetworkType::kcp),
                         [](const auto& info) { return std::string(NetworkTypeName(info.param)); });

}  // namespace
}  // namespace framework
