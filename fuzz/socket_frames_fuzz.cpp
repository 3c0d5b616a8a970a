// The incoming socket stream: bytes arrive in pieces of any size, the channel cuts them into
// messages with the socket packer, and the receiver reads each message's head and hands it to a
// parser (protocol 1) or the module's receive entry (id -2), which read every field of the message
// in an order the message itself picks. Every message cut is one whole frame (tag, size field
// equal to its length, within the packer's bounds) and no read leaves it.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "framework/core/socket/binary_reader.h"
#include "framework/core/socket/i_message_protocol.h"
#include "framework/core/socket/message_protocol_registry.h"
#include "framework/core/socket/orvik_message_package.h"
#include "framework/core/socket/receiver_transfer_center.h"
#include "fuzz/fuzz_support.h"
#include "platform/net/net_channel.h"
#include "platform/net/net_context.h"

namespace {

using framework::IMessageReader;
using framework::OrvikMessagePackage;

// Reads fields until the message ends: each field's kind is the byte before it.
void ReadEveryField(IMessageReader& reader) {
  for (;;) {
    switch (reader.ReadByte() % 8) {
      case 0: (void)reader.ReadByte(); break;
      case 1: (void)reader.ReadShort(); break;
      case 2: (void)reader.ReadUShort(); break;
      case 3: (void)reader.ReadInt(); break;
      case 4: (void)reader.ReadLong(); break;
      case 5: (void)reader.ReadFloat(); break;
      case 6: (void)reader.ReadString(); break;
      default: (void)reader.ReadBool(); break;
    }
  }
}

class EveryFieldProtocol final : public framework::IMessageProtocol {
 public:
  void Parse(IMessageReader& reader) override { ReadEveryField(reader); }
};

// A channel without a connection: what a test delivers is what its socket would have read.
class LoopChannel final : public platform::NetChannel {
 public:
  explicit LoopChannel(std::shared_ptr<platform::NetContext> context)
      : NetChannel("fuzz", platform::NetAddress{}, std::make_unique<OrvikMessagePackage>(), std::move(context)) {}
  void Connect() override {}
  void Send(std::vector<std::uint8_t>) override {}
  void ReleaseTransport() override {}
  using NetChannel::Deliver;
};

[[noreturn]] void Fail(const char* what, size_t length) {
  std::fprintf(stderr, "%s (message of %zu bytes)\n", what, length);
  std::abort();
}

struct Receiver {
  framework::MessageProtocolRegistry registry;
  framework::ReceiverTransferCenter center{registry};
  std::shared_ptr<platform::NetContext> context = std::make_shared<platform::NetContext>(platform::NetworkOptions{});

  Receiver() {
    registry.RegisterFramework("ETModel.S2C.Protocol_Parse_1", [] { return std::make_shared<EveryFieldProtocol>(); });
    const std::int32_t hotfix[] = {-2};
    center.SetHotFix(hotfix);
    framework::ReceiverTransferCenter::hotfixProtocolCenter = [](std::int32_t, IMessageReader& reader) {
      ReadEveryField(reader);
    };
    context->events.message.Subscribe([this](const platform::NetChannelPtr&, const std::vector<std::uint8_t>& message) {
      const size_t n = message.size();
      if (n < OrvikMessagePackage::kMinMessage || n > OrvikMessagePackage::kMaxMessage) Fail("length out of bounds", n);
      if (message[0] != OrvikMessagePackage::lineFree[0] || message[1] != OrvikMessagePackage::lineFree[1])
        Fail("no head tag", n);
      if ((size_t(message[2]) << 8 | message[3]) != n) Fail("size field differs from the length", n);
      framework::BinaryReader reader(message);
      center.Receiver(&reader);
    });
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Receiver receiver;
  auto channel = std::make_shared<LoopChannel>(receiver.context);
  FuzzedDataProvider input(data, size);
  while (input.remaining_bytes() > 0) {
    const auto piece = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<size_t>(1, 40000));
    if (channel->Deliver(piece)) break;  // a broken stream closes the channel
  }
  return 0;
}
