/*
 * Delivers messages whole and in order over datagrams that may be lost, repeated or reordered.
 * Send cuts a message into segments on sendQueue_; Flush numbers as many as the windows allow,
 * moves them to inFlight_ and writes whatever is due, new or repeated. Input drops acknowledged
 * segments from inFlight_ and sorts arriving data through outOfOrder_ into ready_, where Receive
 * joins the fragments again. Acks and window messages are only noted by Input and leave with the
 * next Flush, so a caller has to keep calling Update or Flush for either side to make progress.
 */
#include "platform/net/kcp.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr std::uint32_t kMaxFragments = 128;
constexpr std::uint32_t kMaxRto = 60000;
constexpr std::uint32_t kNodelayMinRto = 30;
constexpr std::uint32_t kProbeFirstWait = 7000;
constexpr std::uint32_t kProbeMaxWait = 120000;
// A segment is fast-resent only while it has gone out at most this often; after that only its
// timeout sends it again, so a burst of losses cannot turn into a resend on every ack.
constexpr std::uint32_t kFastResendLimit = 5;

// a - b on the wrapping 32-bit clock and sequence space.
constexpr std::int32_t Diff(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b); }

// Shifting byte by byte puts the low byte first on any host, whatever its own byte order.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

struct Header {
  std::uint32_t conv;
  std::uint8_t cmd;
  std::uint8_t frg;
  std::uint16_t wnd;
  std::uint32_t ts, sn, una, len;
};

// Reads 24 bytes without checking, so the caller must know that kHeaderSize bytes are there;
// Input's first pass establishes that for its second.
Header ReadHeader(const std::uint8_t* p) {
  return Header{Get32(p), p[4], p[5], Get16(p + 6), Get32(p + 8), Get32(p + 12), Get32(p + 16), Get32(p + 20)};
}

}  // namespace

Kcp::Kcp(std::uint32_t conv, Output output) : conv_(conv), output_(std::move(output)) {
  datagram_.reserve(mtu_);
}

void Kcp::SetNoDelay(bool nodelay, std::uint32_t intervalMs, int fastResend, bool noCongestion) {
  nodelay_ = nodelay;
  minRto_ = nodelay ? kNodelayMinRto : 100;
  interval_ = std::clamp<std::uint32_t>(intervalMs, 10, 5000);
  fastResend_ = std::max(0, fastResend);
  noCongestion_ = noCongestion;
}

void Kcp::SetWindow(std::uint32_t sendWindow, std::uint32_t receiveWindow) {
  if (sendWindow > 0) sendWindow_ = sendWindow;
  // Send allows at most 127 fragments and Receive needs all of them in ready_ at once, so a
  // smaller window could never complete a long message.
  if (receiveWindow > 0) receiveWindow_ = std::max(receiveWindow, kMaxFragments);
}

bool Kcp::SetMtu(std::uint32_t mtu) {
  if (mtu < kHeaderSize + 26 || mtu > 65535) return false;
  mtu_ = mtu;
  mss_ = mtu - kHeaderSize;
  datagram_.reserve(mtu_);
  return true;
}

Kcp::SendResult Kcp::Send(std::span<const std::uint8_t> message) {
  // Rounds up: 3000 bytes at the default mss of 1376 make 3 segments of 1376, 1376 and 248 bytes.
  // An empty message still takes one empty segment, so the other side receives it as a message.
  const std::size_t count = message.empty() ? 1 : (message.size() + mss_ - 1) / mss_;
  // With the default mss the longest message is 127 * 1376 = 174752 bytes. Both refusals come
  // before anything is queued or counted, so a refused message leaves no trace.
  if (count >= kMaxFragments) return SendResult::TooLong;
  if (sendQueueLimit_ > 0 && waitingBytes_ + message.size() > sendQueueLimit_) return SendResult::QueueFull;
  waitingBytes_ += message.size();
  for (std::size_t i = 0; i < count; ++i) {
    Segment segment;
    const std::size_t begin = i * mss_;
    const std::size_t end = std::min(message.size(), begin + mss_);
    segment.data.assign(message.begin() + static_cast<std::ptrdiff_t>(begin),
                        message.begin() + static_cast<std::ptrdiff_t>(end));
    // Counts down to 0 at the last fragment (2, 1, 0 for three), so the first one tells Receive
    // how many to wait for.
    segment.frg = static_cast<std::uint8_t>(count - i - 1);
    sendQueue_.push_back(std::move(segment));
  }
  return SendResult::Queued;
}

std::optional<std::vector<std::uint8_t>> Kcp::Receive() {
  if (ready_.empty()) return std::nullopt;
  const std::size_t fragments = std::size_t(ready_.front().frg) + 1;
  if (ready_.size() < fragments) return std::nullopt;
  const bool wasFull = ready_.size() >= receiveWindow_;
  std::vector<std::uint8_t> message;
  for (std::size_t i = 0; i < fragments; ++i) {
    auto& data = ready_.front().data;
    message.insert(message.end(), data.begin(), data.end());
    // Read before pop_front, which destroys the segment and leaves data dangling.
    const bool last = ready_.front().frg == 0;
    ready_.pop_front();
    if (last) break;
  }
  // Room freed in the queue: take what waited out of order.
  while (!outOfOrder_.empty() && outOfOrder_.front().sn == receiveNext_ && ready_.size() < receiveWindow_) {
    ready_.push_back(std::move(outOfOrder_.front()));
    outOfOrder_.pop_front();
    ++receiveNext_;
  }
  // The last window the peer saw may have been zero. Telling it on the next flush spares it the
  // wait for its own probe, which first goes out after 7 seconds.
  if (wasFull && ready_.size() < receiveWindow_) tellWindow_ = true;
  return message;
}

bool Kcp::Input(std::span<const std::uint8_t> datagram, std::uint32_t nowMs) {
  // Validate every segment before applying any, so a forged tail cannot poison the state.
  if (datagram.size() < kHeaderSize) return false;
  for (std::size_t at = 0; at < datagram.size();) {
    if (datagram.size() - at < kHeaderSize) return false;
    const Header h = ReadHeader(datagram.data() + at);
    if (h.conv != conv_) return false;
    if (h.cmd < kCmdPush || h.cmd > kCmdWindowTell) return false;
    // Compared by subtraction, which the check above keeps from going below zero; adding a huge
    // len to the position could wrap where size_t has 32 bits.
    if (h.len > datagram.size() - at - kHeaderSize) return false;
    at += kHeaderSize + h.len;
  }

  // Compared once after the whole datagram, so the congestion window grows by at most one step
  // however many acks the datagram holds.
  const std::uint32_t unaBefore = sendUna_;
  for (std::size_t at = 0; at < datagram.size();) {
    const Header h = ReadHeader(datagram.data() + at);
    const std::uint8_t* data = datagram.data() + at + kHeaderSize;
    at += kHeaderSize + h.len;

    // Each segment, whatever its command, carries the peer's free window and una, so plain data
    // acknowledges too.
    remoteWindow_ = h.wnd;
    OnUna(h.una);
    switch (h.cmd) {
      case kCmdAck:
        // An echoed time ahead of our clock gives no usable round trip and is skipped; the ack
        // itself still counts.
        if (Diff(nowMs, h.ts) >= 0) OnRtt(Diff(nowMs, h.ts));
        CountSkipped(h.sn, h.ts);
        OnAck(h.sn);
        break;
      case kCmdPush:
        // With receiveNext_ 10 and a window of 128, sn 10 to 137 are acked and stored. Sn 9 is
        // only acked again, since its first ack may have been lost and the peer would go on
        // resending. Sn 138 gets no ack, so the peer has to send it again later.
        if (Diff(h.sn, receiveNext_ + receiveWindow_) < 0) {
          pendingAcks_.emplace_back(h.sn, h.ts);
          if (Diff(h.sn, receiveNext_) >= 0) {
            Segment segment;
            segment.frg = h.frg;
            segment.sn = h.sn;
            segment.ts = h.ts;
            segment.data.assign(data, data + h.len);
            OnPush(std::move(segment));
          }
        }
        break;
      case kCmdWindowAsk:
        tellWindow_ = true;
        break;
      default:  // a window tell carries nothing beyond its header
        break;
    }
  }
  if (Diff(sendUna_, unaBefore) > 0) GrowCongestionWindow();
  return true;
}

// una means that everything before it has arrived: with 3, 4 and 5 in flight, una 5 removes 3 and
// 4.
void Kcp::OnUna(std::uint32_t una) {
  while (!inFlight_.empty() && Diff(inFlight_.front().sn, una) < 0) {
    Acknowledged(inFlight_.front());
    inFlight_.pop_front();
  }
  RefreshSendUna();
}

void Kcp::OnAck(std::uint32_t sn) {
  // Only an sn from sendUna_ up to, but not including, sendNext_ can be in flight; older ones are
  // repeated acks, later ones were never sent.
  if (Diff(sn, sendUna_) < 0 || Diff(sn, sendNext_) >= 0) return;
  for (auto it = inFlight_.begin(); it != inFlight_.end(); ++it) {
    if (it->sn == sn) {
      Acknowledged(*it);
      inFlight_.erase(it);
      break;
    }
    if (Diff(sn, it->sn) < 0) break;
  }
  RefreshSendUna();
}

// Must follow each removal from inFlight_. Acks may take segments out of the middle, so the oldest
// one left sets the value; with none left, everything assigned so far has been acknowledged.
void Kcp::RefreshSendUna() { sendUna_ = inFlight_.empty() ? sendNext_ : inFlight_.front().sn; }

void Kcp::OnRtt(std::int32_t rtt) {
  // The peer echoes the send time, so it picks the round trip; one beyond the longest resend
  // timeout counts as that timeout, which keeps the sums below far from overflowing.
  rtt = std::min<std::int32_t>(rtt, static_cast<std::int32_t>(kMaxRto));
  // Zero stands for no sample yet, which is why the smoothed value below is kept at 1 or more. A
  // first sample of 100 gives srtt_ 100, variance 50 and, at an interval of 100, a timeout of 100
  // + 200 = 300. A second of 180 gives variance (150 + 80) / 4 = 57, srtt_ 880 / 8 = 110 and a
  // timeout of 110 + 228 = 338.
  if (srtt_ == 0) {
    srtt_ = rtt;
    rttVariance_ = rtt / 2;
  } else {
    const std::int32_t delta = rtt > srtt_ ? rtt - srtt_ : srtt_ - rtt;
    rttVariance_ = (3 * rttVariance_ + delta) / 4;
    srtt_ = std::max(1, (7 * srtt_ + rtt) / 8);
  }
  const std::uint32_t rto = static_cast<std::uint32_t>(srtt_) +
                            std::max<std::uint32_t>(interval_, 4u * static_cast<std::uint32_t>(rttVariance_));
  rto_ = std::clamp(rto, minRto_, kMaxRto);
}

void Kcp::OnPush(Segment segment) {
  // Insert in sn order, dropping duplicates; the common case is an append.
  auto it = outOfOrder_.end();
  // Walks back from the end: with 5, 7 and 9 held, 8 passes 9, stops at 7 and goes between them.
  // Input has already turned away anything before receiveNext_, so only duplicates of waiting
  // segments need catching here.
  while (it != outOfOrder_.begin()) {
    auto prev = std::prev(it);
    if (prev->sn == segment.sn) return;
    if (Diff(segment.sn, prev->sn) > 0) break;
    it = prev;
  }
  outOfOrder_.insert(it, std::move(segment));
  // Stops at the first gap or when ready_ is full; what stays behind is already acked and must be
  // kept until Receive makes room and runs the same loop.
  while (!outOfOrder_.empty() && outOfOrder_.front().sn == receiveNext_ && ready_.size() < receiveWindow_) {
    ready_.push_back(std::move(outOfOrder_.front()));
    outOfOrder_.pop_front();
    ++receiveNext_;
  }
}

// With 3, 4 and 5 in flight, an ack of 5 adds one skip to 3 and 4. If 3 was resent at 200 and the
// ack echoes a time of 100, only 4 is counted, provided it left by 100.
void Kcp::CountSkipped(std::uint32_t ackedSn, std::uint32_t ackedSentAt) {
  if (Diff(ackedSn, sendUna_) < 0 || Diff(ackedSn, sendNext_) >= 0) return;
  for (auto& segment : inFlight_) {
    if (Diff(segment.sn, ackedSn) >= 0) break;
    // Only a later segment that left after this one's last sending shows this one lost; acks of
    // segments sent before a resend say nothing of the resent copy.
    if (Diff(ackedSentAt, segment.ts) >= 0) ++segment.skippedByAcks;
  }
}

void Kcp::GrowCongestionWindow() {
  if (noCongestion_ || congestionWindow_ >= remoteWindow_) return;
  // Below the threshold each call adds one segment. From there on it takes as many calls as the
  // window is wide: at 8, eight calls lead to 9.
  if (congestionWindow_ < slowStartThreshold_) {
    ++congestionWindow_;
  } else if (++ackedSinceGrowth_ >= congestionWindow_) {
    ackedSinceGrowth_ = 0;
    ++congestionWindow_;
  }
}

std::uint16_t Kcp::FreeReceiveWindow() const {
  // Counts only ready_: segments in outOfOrder_ lie inside the range already offered from
  // receiveNext_ on. The result is capped because the wire field has 16 bits.
  const std::size_t used = ready_.size();
  return used >= receiveWindow_ ? 0 : static_cast<std::uint16_t>(std::min<std::size_t>(receiveWindow_ - used, 65535));
}

void Kcp::Append(std::uint8_t cmd, std::uint8_t frg, std::uint32_t ts, std::uint32_t sn,
                 std::span<const std::uint8_t> data) {
  // Sends what is collected first when this segment would not fit, so no segment is split between
  // datagrams; filling the MTU exactly is allowed.
  if (datagram_.size() + kHeaderSize + data.size() > mtu_) FlushDatagram();
  Put32(datagram_, conv_);
  datagram_.push_back(cmd);
  datagram_.push_back(frg);
  Put16(datagram_, FreeReceiveWindow());
  Put32(datagram_, ts);
  Put32(datagram_, sn);
  Put32(datagram_, receiveNext_);
  Put32(datagram_, static_cast<std::uint32_t>(data.size()));
  datagram_.insert(datagram_.end(), data.begin(), data.end());
}

void Kcp::FlushDatagram() {
  if (datagram_.empty()) return;
  // The span points into datagram_ and holds only during the call. The callback must not call back
  // into this object, since Flush may be iterating over inFlight_.
  if (output_) output_(datagram_);
  datagram_.clear();
}

void Kcp::Update(std::uint32_t nowMs) {
  if (!started_) {
    started_ = true;
    nextFlush_ = nowMs;
  }
  // A clock jump either way restarts the schedule rather than flushing in a burst or stalling.
  if (Diff(nowMs, nextFlush_) >= 10000 || Diff(nowMs, nextFlush_) < -10000) nextFlush_ = nowMs;
  if (Diff(nowMs, nextFlush_) < 0) return;
  // Steps from the planned time, not from now, so small delays do not add up: due at 1000 and
  // called at 1030, the next flush is at 1100. Called at 1250 it is set to 1350, and the missed
  // ones are not made up.
  nextFlush_ += interval_;
  if (Diff(nowMs, nextFlush_) >= 0) nextFlush_ = nowMs + interval_;
  Flush(nowMs);
}

void Kcp::Flush(std::uint32_t nowMs) {
  for (const auto& [sn, ts] : pendingAcks_) Append(kCmdAck, 0, ts, sn, {});
  pendingAcks_.clear();

  // The peer's window is closed: ask for it now and then, backing off.
  if (remoteWindow_ == 0) {
    // The first flush that finds the window closed only starts the wait. The first question
    // follows after 7000 ms, the next after 10500, then 15750, up to 120000.
    if (probeWait_ == 0) {
      probeWait_ = kProbeFirstWait;
      probeAt_ = nowMs + probeWait_;
    } else if (Diff(nowMs, probeAt_) >= 0) {
      probeWait_ = std::min(kProbeMaxWait, probeWait_ + probeWait_ / 2);
      probeAt_ = nowMs + probeWait_;
      askWindow_ = true;
    }
  } else {
    probeWait_ = 0;
    probeAt_ = 0;
  }
  if (askWindow_) Append(kCmdWindowAsk, 0, nowMs, 0, {});
  if (tellWindow_) Append(kCmdWindowTell, 0, nowMs, 0, {});
  askWindow_ = tellWindow_ = false;

  std::uint32_t window = std::min(sendWindow_, remoteWindow_);
  if (!noCongestion_) window = std::min(window, congestionWindow_);
  std::size_t newSegments = 0;
  // The limit counts from the oldest unacknowledged sn: with sendUna_ 10 and a window of 4, sn 10
  // to 13 may be out, and 14 waits for 10 even if 11 to 13 are acked. A closed peer window stops
  // new segments here, while those in flight are still resent below.
  while (!sendQueue_.empty() && Diff(sendNext_, sendUna_ + window) < 0) {
    ++newSegments;
    Segment segment = std::move(sendQueue_.front());
    sendQueue_.pop_front();
    segment.sn = sendNext_++;
    segment.transmissions = 0;
    inFlight_.push_back(std::move(segment));
  }

  const std::uint32_t fastLimit = fastResend_ > 0 ? static_cast<std::uint32_t>(fastResend_) : UINT32_MAX;
  const std::uint32_t firstSlack = nodelay_ ? 0 : rto_ / 8;
  bool timedOut = false;
  bool fastResent = false;
  for (auto& segment : inFlight_) {
    bool send = false;
    if (segment.transmissions == 0) {
      send = true;
      segment.rto = rto_;
      segment.resendAt = nowMs + segment.rto + firstSlack;
    } else if (Diff(nowMs, segment.resendAt) >= 0) {
      send = true;
      timedOut = true;
      // Without nodelay the timeout doubles, 200, 400, 800; with it, half the current rto_ is
      // added, 200, 300, 400. Both stop at 60000.
      segment.rto = std::min(kMaxRto, segment.rto + (nodelay_ ? rto_ / 2 : segment.rto));
      segment.resendAt = nowMs + segment.rto;
      // Only unanswered timeouts say the peer is gone: fast resends answer a loss the peer reported.
      if (++segment.timeouts >= deadLink_) dead_ = true;
    } else if (segment.transmissions <= kFastResendLimit &&
               (segment.skippedByAcks >= fastLimit || (segment.skippedByAcks > 0 && newSegments == 0))) {
      // Fast resend: later segments were acknowledged past this one; with nothing new to send (the
      // tail of a burst) one such ack is enough, since no more acks are coming to count.
      send = true;
      fastResent = true;
      segment.skippedByAcks = 0;
      segment.rto = rto_;
      segment.resendAt = nowMs + segment.rto;
    }
    if (!send) continue;
    if (segment.transmissions > 0) ++retransmissions_;
    ++segment.transmissions;
    // Stamped anew on each sending; the peer's ack echoes the stamp of the copy it received, which
    // keeps OnRtt and CountSkipped right after a resend.
    segment.ts = nowMs;
    Append(kCmdPush, segment.frg, segment.ts, segment.sn, segment.data);
  }
  FlushDatagram();

  if (!noCongestion_) {
    const std::uint32_t inFlight = sendNext_ - sendUna_;
    if (fastResent) {
      slowStartThreshold_ = std::max<std::uint32_t>(2, inFlight / 2);
      congestionWindow_ = slowStartThreshold_ + fastLimit;
    }
    // Comes last, so a timeout overrides a fast resend in the same flush. A window of 16 becomes
    // threshold 8 and window 1, and new data starts slowly again.
    if (timedOut) {
      slowStartThreshold_ = std::max<std::uint32_t>(2, congestionWindow_ / 2);
      congestionWindow_ = 1;
    }
  }
}

}  // namespace platform
