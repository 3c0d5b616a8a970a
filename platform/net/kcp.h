#pragma once
// Kcp: the ARQ engine of one kcp conversation, without I/O. Messages go in with Send() and come out,
// whole and in order, from Receive() on the other side; datagrams leave through the output callback
// and arrive through Input(). The caller drives time with Update() (milliseconds of a monotonic
// clock; the engine compares times modulo 2^32, so the clock may wrap).
//
// Wire form of a segment, little-endian: conv u32, cmd u8, frg u8, wnd u16, ts u32, sn u32, una u32,
// len u32, then len bytes. A datagram holds whole segments only; one that breaks that rule, or names
// another conversation, is refused whole before any of it is applied.
//
// Not thread-safe: one owner thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace platform {

class Kcp {
 public:
  using Output = std::function<void(std::span<const std::uint8_t> datagram)>;

  static constexpr std::size_t kHeaderSize = 24;
  static constexpr std::uint8_t kCmdPush = 81;
  static constexpr std::uint8_t kCmdAck = 82;
  static constexpr std::uint8_t kCmdWindowAsk = 83;
  static constexpr std::uint8_t kCmdWindowTell = 84;

  Kcp(std::uint32_t conv, Output output);

  // nodelay: a lower minimum timeout and gentler back-off; intervalMs: the flush period (10..5000);
  // fastResend: resend a segment skipped by this many later acks (0 = never); noCongestion: send
  // at the full window, without the congestion window.
  void SetNoDelay(bool nodelay, std::uint32_t intervalMs, int fastResend, bool noCongestion);
  // Windows in segments; 0 keeps the current value. The receive window is at least 128, so that a
  // message of the most fragments allowed always fits.
  void SetWindow(std::uint32_t sendWindow, std::uint32_t receiveWindow);
  // False (and nothing changed) for an MTU that leaves no room for data or exceeds 65535.
  bool SetMtu(std::uint32_t mtu);
  // After this many timeouts of one segment without an ack the link counts as dead (fast resends,
  // which answer a loss the peer reported, do not count).
  void SetDeadLink(std::uint32_t timeouts) { deadLink_ = timeouts; }

  enum class SendResult { Queued, TooLong, QueueFull };
  // Queues one message whole, or refuses it whole: TooLong when it needs more fragments than a
  // receive window of 128 holds, QueueFull when the bytes waiting (queued or unacknowledged) would
  // pass the send-queue limit, which is how a peer that does not read shows.
  SendResult Send(std::span<const std::uint8_t> message);
  // Bytes of messages that may wait; 0: no limit (the default).
  void SetSendQueueLimit(std::size_t bytes) { sendQueueLimit_ = bytes; }
  std::size_t sendQueueLimit() const { return sendQueueLimit_; }
  // The next complete message, or none.
  std::optional<std::vector<std::uint8_t>> Receive();
  // Feeds one datagram received at nowMs. False when it was refused.
  bool Input(std::span<const std::uint8_t> datagram, std::uint32_t nowMs);
  // Flushes when the interval has elapsed since the last flush.
  void Update(std::uint32_t nowMs);
  // Sends pending acks, window probes, new segments and the retransmissions that are due.
  void Flush(std::uint32_t nowMs);

  std::uint32_t conv() const { return conv_; }
  std::uint32_t mss() const { return mss_; }
  std::uint32_t intervalMs() const { return interval_; }
  // Segments queued or in flight, not yet acknowledged.
  std::size_t WaitingToSend() const { return sendQueue_.size() + inFlight_.size(); }
  // Bytes of those segments.
  std::size_t WaitingBytes() const { return waitingBytes_; }
  bool DeadLink() const { return dead_; }
  std::uint64_t retransmissions() const { return retransmissions_; }
  std::uint32_t rto() const { return rto_; }

 private:
  struct Segment {
    std::uint8_t cmd = kCmdPush;
    std::uint8_t frg = 0;
    std::uint32_t ts = 0;
    std::uint32_t sn = 0;
    std::vector<std::uint8_t> data;
    // sender bookkeeping
    std::uint32_t resendAt = 0;
    std::uint32_t rto = 0;
    std::uint32_t skippedByAcks = 0;
    std::uint32_t transmissions = 0;
    std::uint32_t timeouts = 0;
  };

  std::uint16_t FreeReceiveWindow() const;
  void OnUna(std::uint32_t una);
  void OnAck(std::uint32_t sn);
  void OnRtt(std::int32_t rtt);
  void OnPush(Segment segment);
  void CountSkipped(std::uint32_t ackedSn, std::uint32_t ackedSentAt);
  void GrowCongestionWindow();
  void RefreshSendUna();
  void Acknowledged(const Segment& segment) { waitingBytes_ -= segment.data.size(); }
  void Append(std::uint8_t cmd, std::uint8_t frg, std::uint32_t ts, std::uint32_t sn,
              std::span<const std::uint8_t> data);
  void FlushDatagram();

  std::uint32_t conv_;
  Output output_;

  std::uint32_t mtu_ = 1400;
  std::uint32_t mss_ = 1400 - kHeaderSize;
  std::uint32_t sendWindow_ = 32;
  std::uint32_t receiveWindow_ = 128;
  std::uint32_t remoteWindow_ = 128;
  std::uint32_t congestionWindow_ = 1;
  std::uint32_t slowStartThreshold_ = 2;
  std::uint32_t ackedSinceGrowth_ = 0;

  std::uint32_t sendUna_ = 0;   // oldest unacknowledged sn
  std::uint32_t sendNext_ = 0;  // next sn to assign
  std::uint32_t receiveNext_ = 0;

  std::int32_t srtt_ = 0;
  std::int32_t rttVariance_ = 0;
  std::uint32_t rto_ = 200;
  std::uint32_t minRto_ = 100;

  std::uint32_t interval_ = 100;
  std::uint32_t nextFlush_ = 0;
  bool started_ = false;
  bool nodelay_ = false;
  int fastResend_ = 0;
  bool noCongestion_ = false;
  std::uint32_t deadLink_ = 20;
  bool dead_ = false;
  std::uint64_t retransmissions_ = 0;
  std::size_t sendQueueLimit_ = 0;
  std::size_t waitingBytes_ = 0;

  bool askWindow_ = false;   // we must ask the peer for its window
  bool tellWindow_ = false;  // we must tell the peer our window
  std::uint32_t probeWait_ = 0;
  std::uint32_t probeAt_ = 0;

  std::deque<Segment> sendQueue_;
  std::deque<Segment> inFlight_;      // ordered by sn
  std::deque<Segment> outOfOrder_;    // received ahead of receiveNext_, ordered by sn
  std::deque<Segment> ready_;         // in order, waiting for Receive()
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pendingAcks_;  // (sn, ts)
  std::vector<std::uint8_t> datagram_;
};

}  // namespace platform
