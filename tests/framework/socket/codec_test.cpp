// The wire form of outgoing messages, byte for byte as a tcp peer receives them, and the framing
// of incoming bytes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/socket/orvik_message_package.h"
#include "framework/core/socket/socket_mesasge_service_provider.h"
#include "tests/framework/socket/socket_fixture.h"

namespace framework {
namespace {

using sockettest::Bytes;
using sockettest::Hex;

class CodecTest : public sockettest::SocketFixture {
 protected:
  // The connected count rises only while events are pumped, so the peer accepts first and the pump
  // follows. A failed assertion here leaves this helper only, not the test that called it.
  void ConnectToPeer() {
    socket->Connect(NetworkType::tcp, "127.0.0.1", peer.port());
    peer.Accept();
    ASSERT_TRUE(PumpUntil([&] { return connected == 1; }));
  }
  sockettest::RawPeer peer;
};

// An outgoing message is the tag 00 7F, a two-byte size, a four-byte protocol number and the
// fields, high byte first. The size leaves out the tag and itself: the first row has 16 bytes and
// says 00 0C, which is 12. Text carries a two-byte length, and absent text is sent as length 0.
TEST_F(CodecTest, SendsEachFieldKindInItsWireForm) {
  ConnectToPeer();
  struct Case {
    const char* name;
    std::function<void(SocketMessage&)> fields;
    Bytes expected;
  };
  const std::vector<Case> cases = {
      {"int and text", [](SocketMessage& s) { s.WriteBegin(5), s.AddInt(1), s.AddStr("ab"); },
       Hex("00 7F 00 0C 00 00 00 05 00 00 00 01 00 02 61 62")},
      {"text trimmed", [](SocketMessage& s) { s.WriteBegin(5), s.AddStr("  hi "); },
       Hex("00 7F 00 08 00 00 00 05 00 02 68 69")},
      {"unicode spaces trimmed, inner kept", [](SocketMessage& s) { s.WriteBegin(5), s.AddStr("\xE3\x80\x80" "a b\t\n"); },
       Hex("00 7F 00 09 00 00 00 05 00 03 61 20 62")},
      {"absent text", [](SocketMessage& s) { s.WriteBegin(5), s.AddStr(nullptr); },
       Hex("00 7F 00 06 00 00 00 05 00 00")},
      {"float", [](SocketMessage& s) { s.WriteBegin(5), s.AddFloat(1.0f); }, Hex("00 7F 00 08 00 00 00 05 3F 80 00 00")},
      {"every kind, negative values",
       [](SocketMessage& s) {
         // The size is 4 for the protocol plus 1 + 2 + 2 + 4 + 8 + 4 + 1 + 1 for the fields, 27 in
         // all or 00 1B. Negative numbers go out in two's complement, so -1201 is FF FF FB 4F.
         s.WriteBegin(-1201), s.AddByte(0xFE), s.AddShort(-2), s.AddUShort(0xFFFE), s.AddInt(-2),
             s.AddLong(-2), s.AddFloat(-2.5f), s.AddBool(true), s.AddBool(false);
       },
       Hex("00 7F 00 1B FF FF FB 4F  FE  FF FE  FF FE  FF FF FF FE  FF FF FF FF FF FF FF FE  C0 20 00 00  01 00")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.fields(*socket);
    socket->SendMessage();
    // Reads exactly the expected length. All rows share one connection, so a surplus byte from one
    // row would shift the next and fail it.
    EXPECT_EQ(peer.Read(c.expected.size()), c.expected);
  }
  EXPECT_TRUE(PumpUntil([&] {
    std::size_t total = 0;
    for (const auto& c : cases) total += c.expected.size();
    return sentBytes == total;
  })) << "every message raises OnSent with its length";
}

TEST_F(CodecTest, RefusesAMessageOverTheSizeLimitAndSendsTheNextOne) {
  ConnectToPeer();
  // 8 header bytes + 2 + 32757 = 32767: the largest message that fits.
  socket->WriteBegin(9);
  socket->AddStr(std::string(32757, 'x'));
  socket->SendMessage();
  const Bytes largest = peer.Read(32767);
  ASSERT_EQ(largest.size(), 32767u);
  // 7F FB is 32763, the 32767 bytes of the message less the four of tag and size.
  EXPECT_EQ(Bytes(largest.begin(), largest.begin() + 4), Hex("00 7F 7F FB"));

  socket->WriteBegin(9);
  socket->AddStr(std::string(32758, 'x'));  // 32768 bytes: its size would wrap
  socket->SendMessage();
  EXPECT_TRUE(Logged("消息长度超出上限，拒绝发送 = 32768"));
  // The next bytes the peer reads must be this message, so nothing of the refused one may have
  // been sent or kept in the buffer.
  socket->WriteBegin(5);
  socket->AddInt(1);
  socket->SendMessage();
  EXPECT_EQ(peer.Read(12), Hex("00 7F 00 08 00 00 00 05 00 00 00 01")) << "the refused message left nothing behind";
}

TEST_F(CodecTest, ReportsMissingAddressManagerAndChannel) {
  socket->Connect(NetworkType::tcp, "", 1);
  EXPECT_TRUE(Logged("[Error] ==> IP地址不能为空"));
  // Has a queue but no network manager, so Connect must stop with a log line before any channel is
  // made.
  SocketMessage orphan(nullptr, &queue);
  orphan.Init();
  orphan.Connect(NetworkType::kcp, "127.0.0.1", 1);
  EXPECT_TRUE(Logged("[Error] ==> 网络管理器创建失败"));
  // Ports end at 65535. The address is logged before the channel is tried, so both lines appear
  // and the channel stays null.
  socket->Connect(NetworkType::tcp, "127.0.0.1", 70000);
  EXPECT_TRUE(Logged("connect ip address = tcp://127.0.0.1:70000"));
  EXPECT_TRUE(Logged("[Error] ==> 网络频道创建失败"));
  EXPECT_EQ(socket->GetConnectChannel(), nullptr);
  SenderTransferCenter sender;
  sender.Instance(1);
  EXPECT_FALSE(sender.Send(nullptr));
  EXPECT_TRUE(Logged("[Error] ==> 消息频道为空，无法发送消息"));
}

TEST_F(CodecTest, TheProviderHandsOutASocketThatHearsItsChannel) {
  // Register returns a factory, and the second pair of parentheses calls it to get the socket.
  auto provided = SocketMesasgeServiceProvider::Register(&manager, &queue)();
  ASSERT_NE(provided, nullptr);
  int heard = 0;
  provided->AddOnConnected([&](const platform::NetChannelPtr&) { ++heard; });
  provided->Connect(NetworkType::tcp, "127.0.0.1", peer.port());
  peer.Accept();
  EXPECT_TRUE(PumpUntil([&] { return heard == 1; })) << "Init ran before the socket was handed out";
}

TEST(OrvikMessagePackageTest, InputAnswersTheLengthOfTheNextCompleteMessage) {
  const OrvikMessagePackage packer;
  struct Case {
    const char* name;
    Bytes buffer;
    int expected;
  };
  // Incoming sizes count the whole message, tag and size included, unlike the outgoing ones: 00 10
  // means 16 bytes, so 4 + 8 gives 0 and 4 + 12 gives 16. In the third row the two leading bytes
  // count too, and 2 + 14 reaches 16.
  const std::vector<Case> cases = {
      {"eight bytes after the head", Hex("00 7F 00 10  01 02 03 04 05 06 07 08"), 0},
      {"twelve bytes after the head", Hex("00 7F 00 10  01 02 03 04 05 06 07 08 09 0A 0B 0C"), 16},
      {"leading bytes, counted from the start", Hex("AA BB  00 7F 00 10  01 02 03 04 05 06 07 08 09 0A"), 16},
      {"no tag", Hex("01 02 03 04 05 06 07 08"), 0},
      {"tag without its size", Hex("00 7F 00"), 0},
      {"size below a message head", Hex("00 7F 00 04 00 00 00 00"), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(packer.Input(c.buffer), c.expected) << c.name;
}

TEST(OrvikMessagePackageTest, CutDropsBytesBeforeTheTagAndBreaksOnImpossibleSizes) {
  using Kind = platform::PackerCut::Kind;
  const OrvikMessagePackage packer;
  struct Case {
    const char* name;
    Bytes buffer;
    Kind kind;
    std::size_t skip;
    std::size_t length;
  };
  // A size is accepted from 8, the bare head, to 32767; 7 and 32768 lie just outside and break the
  // stream. A trailing 00 is kept because it may be the first half of a tag, so AA BB CC 00 skips
  // 3. In the second row the 01 after the message is left for the next cut.
  const std::vector<Case> cases = {
      {"whole message", Hex("00 7F 00 08 00 00 00 05"), Kind::Message, 0, 8},
      {"message after garbage", Hex("AA BB 00 7F 00 08 FF FF FF FF 01"), Kind::Message, 2, 8},
      {"incomplete", Hex("00 7F 00 09 00 00 00 05"), Kind::NeedMore, 0, 0},
      {"garbage only, a last 00 kept", Hex("AA BB CC 00"), Kind::NeedMore, 3, 0},
      {"size 7", Hex("00 7F 00 07 00 00 00 05"), Kind::Broken, 0, 0},
      {"size 0", Hex("00 7F 00 00"), Kind::Broken, 0, 0},
      {"size 32768", Hex("00 7F 80 00"), Kind::Broken, 0, 0},
      {"size 65535", Hex("00 7F FF FF"), Kind::Broken, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto cut = packer.Cut(c.buffer);
    EXPECT_EQ(cut.kind, c.kind);
    // Skip has no meaning for a broken stream, and length has one only for a whole message, so the
    // zeros in the other rows are not compared.
    if (c.kind != Kind::Broken) {
      EXPECT_EQ(cut.skip, c.skip);
    }
    if (c.kind == Kind::Message) {
      EXPECT_EQ(cut.length, c.length);
    }
  }
}

}  // namespace
}  // namespace framework
