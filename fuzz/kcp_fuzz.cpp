// The kcp engine under hostile datagrams: two ends talk through a link the input drives (it
// delivers, drops, duplicates or corrupts their datagrams, injects datagrams of its own, sends
// messages and moves the clock, also backwards and across the 32-bit wrap). Nothing may crash,
// hang or grow without bound, and no message received is larger than one that may be sent.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/net/kcp.h"

namespace {

constexpr std::uint32_t kConv = 0x11223344;
constexpr size_t kMaxQueued = 512;

struct End {
  std::deque<std::vector<std::uint8_t>> outbox;
  platform::Kcp kcp{kConv, [this](std::span<const std::uint8_t> d) {
                      if (outbox.size() < kMaxQueued) outbox.emplace_back(d.begin(), d.end());
                    }};
  End() {
    kcp.SetNoDelay(true, 10, 2, true);
    kcp.SetWindow(128, 128);
    kcp.SetMtu(1400);
  }
};

void Drain(End& end) {
  const size_t largest = size_t{128} * end.kcp.mss();
  while (auto message = end.kcp.Receive()) {
    if (message->size() > largest) {
      std::fprintf(stderr, "a message of %zu bytes from a window of %zu\n", message->size(), largest);
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  End a, b;
  End* ends[2] = {&a, &b};
  std::uint32_t now = input.ConsumeIntegral<std::uint32_t>();
  for (int step = 0; step < 2000 && input.remaining_bytes() > 0; ++step) {
    End& from = *ends[step & 1];
    End& to = *ends[(step & 1) ^ 1];
    switch (input.ConsumeIntegralInRange<int>(0, 7)) {
      case 0:  // deliver the next datagram
      case 1:
        if (!from.outbox.empty()) {
          to.kcp.Input(from.outbox.front(), now);
          from.outbox.pop_front();
        }
        break;
      case 2:  // drop or duplicate it
        if (!from.outbox.empty()) {
          if (input.ConsumeBool()) from.outbox.push_back(from.outbox.front());
          from.outbox.pop_front();
        }
        break;
      case 3:  // corrupt one byte of it, then deliver
        if (!from.outbox.empty()) {
          auto datagram = from.outbox.front();
          from.outbox.pop_front();
          datagram[input.ConsumeIntegralInRange<size_t>(0, datagram.size() - 1)] ^=
              input.ConsumeIntegralInRange<std::uint8_t>(1, 255);
          to.kcp.Input(datagram, now);
        }
        break;
      case 4: {  // a datagram of the input's own, under the conversation's id or not
        auto datagram = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 2000));
        if (datagram.size() >= 4 && input.ConsumeBool()) {
          for (int i = 0; i < 4; ++i) datagram[i] = static_cast<std::uint8_t>(kConv >> (8 * i));
        }
        to.kcp.Input(datagram, now);
        break;
      }
      case 5:
        from.kcp.Send(input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 5000)));
        break;
      case 6:  // the clock: mostly forward, sometimes a jump anywhere
        now = input.ConsumeBool() ? now + input.ConsumeIntegralInRange<std::uint32_t>(0, 3000)
                                  : input.ConsumeIntegral<std::uint32_t>();
        a.kcp.Update(now);
        b.kcp.Update(now);
        break;
      default:
        from.kcp.Flush(now);
        break;
    }
    Drain(a);
    Drain(b);
  }
  return 0;
}
