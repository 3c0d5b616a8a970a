// The kcp engine between two ends over a simulated link (seeded loss, duplication, reordering, a
// wrapping clock), and datagrams that must be refused.

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/kcp.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The same size and seed give the same bytes. Callers use a new seed per message, so two messages
// of equal size that changed places would be noticed.
Bytes Pattern(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  std::mt19937 random(seed);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// Loss and duplicate are probabilities from 0 to 1. The start of the clock is a parameter so that
// a case can begin just below the 32-bit limit.
struct LinkCase {
  const char* name;
  double loss;
  double duplicate;
  int maxDelayMs;  // uniform delay per datagram: above the tick, datagrams overtake each other
  std::uint32_t clockStart;
};

// Two engines joined by a link that loses, duplicates and delays datagrams, on a virtual clock.
class Link {
 public:
  // The fixed seed makes each case lose and delay the same datagrams on every run. The output
  // callbacks keep this pointer, so a Link must stay where it was built. They copy the bytes
  // because a datagram waits in the queue after the callback has returned.
  explicit Link(const LinkCase& c) : case_(c), now_(c.clockStart), random_(7) {
    for (int side = 0; side < 2; ++side) {
      ends_[side] = std::make_unique<Kcp>(0x11223344, [this, side](std::span<const std::uint8_t> d) {
        Carry(1 - side, Bytes(d.begin(), d.end()));
      });
      ends_[side]->SetNoDelay(true, 10, 2, true);
      ends_[side]->SetWindow(128, 128);
    }
  }
  Kcp& end(int side) { return *ends_[side]; }
  std::uint32_t now() const { return now_; }

  // Advances the clock by 10 ms: delivers what is due, then ticks both ends.
  void Step() {
    now_ += 10;
    // Carry appends to this deque, which would invalidate the iterator, so the loop relies on
    // Input leaving the sending to Update.
    for (auto it = inTransit_.begin(); it != inTransit_.end();) {
      // The signed difference keeps the order right across the wrap. With now at 0xFFFFFFFB and
      // due at 5 it is -10, so the datagram waits, where a plain comparison would deliver it too
      // early.
      if (static_cast<std::int32_t>(now_ - it->due) >= 0) {
        ends_[it->to]->Input(it->bytes, now_);
        it = inTransit_.erase(it);
      } else {
        ++it;
      }
    }
    // Ticking after delivery lets each end answer in this step what it has just received.
    for (auto& end : ends_) end->Update(now_);
  }

 private:
  struct Datagram {
    int to;
    std::uint32_t due;
    Bytes bytes;
  };
  void Carry(int to, Bytes bytes) {
    std::uniform_real_distribution<double> chance(0, 1);
    // Loss is drawn first, so only survivors can be doubled: at 20% loss and 10% duplication,
    // about 8% of the datagrams sent arrive twice.
    if (chance(random_) < case_.loss) return;
    const int copies = chance(random_) < case_.duplicate ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
      // Each copy draws its own delay. With a maximum of 40 ms, one datagram may arrive at the
      // next step and another sent with it three steps later.
      const auto delay = static_cast<std::uint32_t>(std::uniform_int_distribution<int>(1, case_.maxDelayMs)(random_));
      inTransit_.push_back({to, now_ + delay, bytes});
    }
  }

  LinkCase case_;
  std::uint32_t now_;
  std::mt19937 random_;
  std::unique_ptr<Kcp> ends_[2];
  std::deque<Datagram> inTransit_;
};

TEST(KcpTest, DeliversEveryMessageWholeAndInOrderBothWaysOverABadLink) {
  const LinkCase cases[] = {
      {"clean", 0.0, 0.0, 1, 1000},
      {"5% loss", 0.05, 0.0, 5, 1000},
      {"20% loss, duplicates, reordering", 0.20, 0.10, 40, 1000},
      {"clock and sequence wrap", 0.05, 0.05, 20, 0xFFFFFFFFu - 3000},
  };
  // Sizes around the segment size (1376 at MTU 1400) and up to 32 KB.
  const std::size_t sizes[] = {1, 2, 1375, 1376, 1377, 2752, 4096, 16384, 32767, 32768, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Link link(c);
    std::vector<Bytes> sent[2], received[2];
    std::uint32_t seed = 1;
    for (int round = 0; round < 3; ++round) {
      for (std::size_t size : sizes) {
        for (int side = 0; side < 2; ++side) {
          sent[side].push_back(Pattern(size, seed++));
          ASSERT_EQ(link.end(side).Send(sent[side].back()), Kcp::SendResult::Queued);
        }
      }
    }
    for (int step = 0; step < 20000; ++step) {
      link.Step();
      for (int side = 0; side < 2; ++side)
        while (auto message = link.end(1 - side).Receive()) received[side].push_back(std::move(*message));
      if (received[0].size() == sent[0].size() && received[1].size() == sent[1].size()) break;
    }
    for (int side = 0; side < 2; ++side) {
      ASSERT_EQ(received[side].size(), sent[side].size()) << "from side " << side;
      for (std::size_t i = 0; i < sent[side].size(); ++i) {
        ASSERT_EQ(received[side][i], sent[side][i]) << "message " << i << " from side " << side;
      }
    }
    if (c.loss > 0) {
      EXPECT_GT(link.end(0).retransmissions() + link.end(1).retransmissions(), 0u);
    }
  }
}

// Builds one segment: a 24-byte header, then the data. The length field is passed separately from
// the data so that a test can make it lie.
Bytes Segment(std::uint32_t conv, std::uint8_t cmd, std::uint32_t sn, const Bytes& data, std::uint32_t lenField) {
  Bytes out;
  auto put32 = [&](std::uint32_t v) {
    // Lowest byte first: 42 goes out as 2A 00 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put32(conv);
  out.push_back(cmd);
  out.push_back(0);      // frg
  out.push_back(128);    // wnd
  out.push_back(0);
  put32(0);              // ts
  put32(sn);
  put32(0);              // una
  put32(lenField);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

TEST(KcpTest, RefusesMalformedDatagramsWholeAndStaysUsable) {
  constexpr std::uint32_t kConv = 42;
  const Bytes hi = {'h', 'i'};
  const Bytes good = Segment(kConv, Kcp::kCmdPush, 0, hi, 2);
  struct Hostile {
    const char* name;
    Bytes datagram;
    bool refused = true;  // else taken and ignored
  };
  std::vector<Hostile> hostile = {
      {"empty", {}},
      {"shorter than a header", Bytes(good.begin(), good.begin() + 23)},
      {"another conversation", Segment(kConv + 1, Kcp::kCmdPush, 0, hi, 2)},
      {"unknown command 99", Segment(kConv, 99, 0, hi, 2)},
      {"unknown command 0", Segment(kConv, 0, 0, hi, 2)},
      {"command just below push", Segment(kConv, Kcp::kCmdPush - 1, 0, hi, 2)},
      {"command just above window tell", Segment(kConv, Kcp::kCmdWindowTell + 1, 0, hi, 2)},
      {"length past the end", Segment(kConv, Kcp::kCmdPush, 0, hi, 3)},
      {"length near 2^32", Segment(kConv, Kcp::kCmdPush, 0, hi, 0xFFFFFFFFu)},
      {"sn far outside the window", Segment(kConv, Kcp::kCmdPush, 0x80000000u, hi, 2), false},
  };
  // A good segment followed by a broken one: nothing of the datagram may be applied.
  Bytes mixed = good;
  const Bytes tail = Segment(kConv, Kcp::kCmdPush, 1, hi, 9);
  mixed.insert(mixed.end(), tail.begin(), tail.end());
  hostile.push_back({"good segment then a broken one", mixed});

  Kcp kcp(kConv, [](std::span<const std::uint8_t>) {});
  for (const auto& h : hostile) {
    SCOPED_TRACE(h.name);
    EXPECT_EQ(kcp.Input(h.datagram, 1000), !h.refused);
    EXPECT_FALSE(kcp.Receive().has_value());
  }
  ASSERT_TRUE(kcp.Input(good, 1000));
  EXPECT_EQ(kcp.Receive(), hi);
  // A duplicate of a delivered segment is acknowledged again but not delivered twice.
  EXPECT_TRUE(kcp.Input(good, 1010));
  EXPECT_FALSE(kcp.Receive().has_value());
}

TEST(KcpTest, RefusesAMessageOfMoreFragmentsThanAWindowHolds) {
  Kcp kcp(1, [](std::span<const std::uint8_t>) {});
  EXPECT_EQ(kcp.Send(Bytes(127 * kcp.mss())), Kcp::SendResult::Queued);
  EXPECT_EQ(kcp.Send(Bytes(127 * kcp.mss() + 1)), Kcp::SendResult::TooLong);
}

// A receiver that does not read closes its window; what its sender may keep waiting is bounded, and
// sending works again once the receiver reads.
TEST(KcpTest, TheSendQueueToAPeerThatDoesNotReadIsBounded) {
  Link link(LinkCase{"clean", 0.0, 0.0, 1, 1000});
  Kcp& sender = link.end(0);
  constexpr std::size_t kLimit = 256 * 1024;
  sender.SetSendQueueLimit(kLimit);
  const Bytes message = Pattern(10000, 1);
  std::size_t queued = 0;
  for (int step = 0; step < 2000; ++step) {
    while (sender.Send(message) == Kcp::SendResult::Queued) ++queued;
    link.Step();
    ASSERT_LE(sender.WaitingBytes(), kLimit);
  }
  EXPECT_EQ(sender.Send(message), Kcp::SendResult::QueueFull);
  std::size_t received = 0;
  for (int step = 0; step < 2000 && (received < queued || sender.WaitingBytes() > 0); ++step) {
    link.Step();
    while (auto got = link.end(1).Receive()) {
      ASSERT_EQ(*got, message);
      ++received;
    }
  }
  EXPECT_EQ(received, queued) << "every message taken was delivered";
  EXPECT_EQ(sender.WaitingBytes(), 0u);
  EXPECT_EQ(sender.Send(message), Kcp::SendResult::Queued);
}

TEST(KcpTest, AnUnansweredLinkCountsAsDead) {
  Kcp kcp(1, [](std::span<const std::uint8_t>) {});
  kcp.SetNoDelay(true, 10, 2, true);
  kcp.SetDeadLink(10);
  ASSERT_EQ(kcp.Send(Bytes{1, 2, 3}), Kcp::SendResult::Queued);
  std::uint32_t now = 0;
  for (int i = 0; i < 100000 && !kcp.DeadLink(); ++i) kcp.Update(now += 10);
  EXPECT_TRUE(kcp.DeadLink());
}

}  // namespace
}  // namespace platform
