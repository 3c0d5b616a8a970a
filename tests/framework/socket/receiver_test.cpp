// Incoming messages: where each one goes (a parser made once per protocol, or the module's entry),
// and what becomes of messages that are short, unknown or hostile, read directly and over tcp.

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/event/app_event.h"
#include "framework/core/socket/a_message_content.h"
#include "framework/core/socket/a_message_protocol.h"
#include "framework/core/socket/read_extend.h"
#include "tests/framework/socket/socket_fixture.h"
#include "tests/support/watchdog.h"

namespace framework {
namespace {

using sockettest::Bytes;
using sockettest::Hex;

// Parses protocol 1201 (int match, string name) and keeps what it read.
struct ScoreParser : AMessageProtocol {
  // Static because the registry builds the parser itself and the test never holds the object. The
  // values outlive a test, which is why SetUp clears them.
  static inline int made = 0;
  static inline std::vector<std::pair<int, std::string>> parsed;
  ScoreParser() { ++made; }
  void Parse(IMessageReader& reader) override {
    // Read into a local first: C++ leaves the order of evaluating function arguments open, so two
    // reads inside one emplace_back could swap the fields. If the text read fails, nothing is
    // appended.
    const int match = ReadExtend::Read(std::int32_t{}, reader);
    parsed.emplace_back(match, ReadExtend::Read(std::string{}, reader));
  }
};

class ReceiverTest : public sockettest::SocketFixture {
 protected:
  // Registration has to follow the base SetUp, which resets the registry. The name carries the
  // positive number 1201, while the id on the wire is -1201.
  void SetUp() override {
    SocketFixture::SetUp();
    ScoreParser::made = 0;
    ScoreParser::parsed.clear();
    MessageProtocolRegistry::Instance().RegisterModule("ETModel.S2C.Protocol_Parse_1201",
                                                       [] { return std::make_shared<ScoreParser>(); });
  }
  // Hands over a whole frame, header included, without a connection. The parser has run by the
  // time this returns, so tests check results right away.
  void Receive(const Bytes& message) {
    BinaryReader reader(message);
    socket->Receiver(&reader);
  }
};

// Big-endian: tag 00 7F, size 0x13 = 19, id, int 7, text length 5, five letters. The size counts
// the whole frame: 2 + 2 + 4 + 4 + 2 + 5 = 19.
const Bytes kScore = Hex("00 7F 00 13 FF FF FB 4F  00 00 00 07  00 05 41 6C 69 63 65");  // -1201: 7, "Alice"

TEST_F(ReceiverTest, NegatedIdPicksTheParserWhichIsMadeOnceAndReused) {
  Receive(kScore);
  Receive(kScore);
  EXPECT_EQ(ScoreParser::made, 1);
  ASSERT_EQ(ScoreParser::parsed.size(), 2u);
  EXPECT_EQ(ScoreParser::parsed[0], std::make_pair(7, std::string("Alice")));
  Receive(Hex("00 7F 00 08 FF FF FF B3"));  // -77: nobody parses 77
  EXPECT_TRUE(Logged("[Error] ==> 没有定义接口 = -77"));
}

// A module rolled back takes its parsers with it: the next module's parser of the same protocol
// is the one used, and a protocol no module parses any more has no parser.
TEST_F(ReceiverTest, AParserOfAModuleThatIsGoneIsNotUsedAgain) {
  Receive(kScore);
  ASSERT_EQ(ScoreParser::made, 1);
  struct GoodParser : AMessageProtocol {
    explicit GoodParser(int& calls) : calls_(calls) {}
    void Parse(IMessageReader&) override { ++calls_; }
    int& calls_;
  };
  int good = 0;
  auto& registry = MessageProtocolRegistry::Instance();
  registry.RemoveModule("ETModel.S2C.Protocol_Parse_1201");
  registry.RegisterModule("ETModel.S2C.Protocol_Parse_1201", [&good] { return std::make_shared<GoodParser>(good); });
  Receive(kScore);
  Receive(kScore);
  EXPECT_EQ(good, 2);
  EXPECT_EQ(ScoreParser::parsed.size(), 1u) << "the parser of the module that is gone was used";
  registry.ClearModule();
  Receive(kScore);
  EXPECT_EQ(good, 2);
  EXPECT_TRUE(Logged("[Error] ==> 没有定义接口 = -1201"));
}

TEST_F(ReceiverTest, FrameworkParsersComeBeforeTheModules) {
  struct FrameworkParser : AMessageProtocol {
    explicit FrameworkParser(int& calls) : calls_(calls) {}
    void Parse(IMessageReader&) override { ++calls_; }
    int& calls_;
  };
  int calls = 0;
  // Same name as the module parser from SetUp, so both could take the message. A made count of 0
  // shows that the module's factory was not even called.
  MessageProtocolRegistry::Instance().RegisterFramework(
      "ETModel.S2C.Protocol_Parse_1201", [&calls] { return std::make_shared<FrameworkParser>(calls); });
  Receive(kScore);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ScoreParser::made, 0);
}

TEST_F(ReceiverTest, ModuleIdsGoToItsEntryWithTheProtocolNumber) {
  std::vector<std::pair<int, int>> entered;  // (protocol number, first field)
  // Header and id are already consumed when the entry runs, so its first ReadInt gives the 7.
  // TearDown clears this static function, which holds a reference to the local vector.
  ReceiverTransferCenter::hotfixProtocolCenter = [&](std::int32_t protocol, IMessageReader& reader) {
    entered.emplace_back(protocol, reader.ReadInt());
  };
  // The list holds ids as they come on the wire, negative, while the entry receives 1201. It also
  // wins over the parser registered for 1201.
  const std::int32_t ids[] = {-1201};
  socket->SetHotFix(ids);
  socket->SetHotFix({});  // an empty list keeps the previous one
  Receive(kScore);
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0], std::make_pair(1201, 7));
  EXPECT_EQ(ScoreParser::made, 0);
  EXPECT_TRUE(Logged("[Debug] ==> 热更逻辑处理协议 = -1201"));
}

TEST_F(ReceiverTest, AReadPastTheEndDropsTheMessageAndTheNextOneIsRead) {
  const std::vector<Bytes> shortMessages = {
      Hex("00 7F 00 0A FF FF FB 4F  00 00"),                          // int cut short
      Hex("00 7F 00 10 FF FF FB 4F  00 00 00 07  00 09 41 6C"),       // text count past the end
      Hex("00 7F 00 06 FF FF"),                                       // not even an id
      Hex("00 7F 00 0B FF FF FB 4F  00 00 00"),                       // int one byte short
      Hex("00 7F 00 12 FF FF FB 4F  00 00 00 07  00 05 41 6C 69 63"),  // text one byte short
      Hex("00 7F 00 0D FF FF FB 4F  00 00 00 07  00"),                 // text count one byte short
      Hex("00 7F 00 07 FF FF FB"),                                    // id one byte short
      {},
  };
  for (const auto& message : shortMessages) Receive(message);
  EXPECT_TRUE(ScoreParser::parsed.empty());
  EXPECT_TRUE(Logged("消息读取越界，已丢弃"));
  // Messages whose last field ends exactly at their end are read whole: a text, and a count of an
  // empty text.
  Receive(kScore);
  Receive(Hex("00 7F 00 0E FF FF FB 4F  00 00 00 08  00 00"));
  ASSERT_EQ(ScoreParser::parsed.size(), 2u);
  EXPECT_EQ(ScoreParser::parsed[0], std::make_pair(7, std::string("Alice")));
  EXPECT_EQ(ScoreParser::parsed[1], std::make_pair(8, std::string()));
  socket->Receiver(nullptr);
  EXPECT_TRUE(Logged("[Error] ==>  读取流为空，无法解析 "));
}

TEST_F(ReceiverTest, ContentBroadcastsUnderItsProtocolId) {
  AppEvent::Reset();
  struct Score : AMessageContent {
    std::string GetProtocolId() const override { return "score"; }
  };
  ObjectRef heard;
  auto handler = AppEvent::OnEvent("score", MakeEventAction([&](const ObjectRef& payload) { heard = payload; }));
  auto content = std::make_shared<Score>();
  EXPECT_NE(content->Broadcast(), nullptr);
  ASSERT_NE(heard.As<IMessageContent>(), nullptr);
  // Compared as interface pointers: the payload is the broadcasting object itself, not a copy.
  EXPECT_EQ(heard.As<IMessageContent>(), static_cast<IMessageContent*>(content.get()));
  EXPECT_EQ(std::make_shared<AMessageContent>()->Broadcast(), nullptr) << "an empty protocol id broadcasts nothing";
  AppEvent::Reset();
}

// Bytes a hostile server sends over tcp, and whether the connection must be closed for them.
TEST_F(ReceiverTest, HostileStreamsNeverCrashAndBrokenFramesCloseTheConnection) {
  // A frame that is not cut off as broken can keep the network thread cutting it for ever.
  const testsupport::Watchdog deadline(std::chrono::seconds(30));
  std::mt19937 random(3);
  Bytes garbage(64 * 1024);
  for (auto& b : garbage) b = static_cast<std::uint8_t>(random() % 4 == 0 ? 0x7F : random());  // many tag halves
  struct Case {
    const char* name;
    Bytes stream;
    bool closes;
  };
  const std::vector<Case> cases = {
      {"size 4", Hex("00 7F 00 04 00 00 00 01"), true},
      {"size 40000", Hex("00 7F 9C 40 FF FF FB 4F"), true},
      {"size 0 after a good message", [] {
         Bytes b = kScore;
         for (auto x : Hex("00 7F 00 00")) b.push_back(x);
         return b;
       }(), true},
      {"short fields inside a sound frame", Hex("00 7F 00 0A FF FF FB 4F 00 00"), false},
      {"garbage", garbage, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sockettest::RawPeer peer;
    errors.clear();
    socket->Connect(NetworkType::tcp, "127.0.0.1", peer.port());
    peer.Accept();
    peer.Write(c.stream);
    if (c.closes) {
      EXPECT_TRUE(PumpUntil([&] { return !errors.empty(); })) << "a broken frame raises OnError";
      EXPECT_TRUE(peer.ClosedByOther());
      EXPECT_NE(errors.empty() ? std::string() : errors.front(), "");
    } else {
      // The connection stays: a good message after the short one still arrives.
      const std::size_t parsed = ScoreParser::parsed.size();
      peer.Write(kScore);
      EXPECT_TRUE(PumpUntil([&] { return ScoreParser::parsed.size() == parsed + 1; }));
      EXPECT_TRUE(errors.empty());
    }
    socket->DisConntect();
  }
}

}  // namespace
}  // namespace framework
