/*
 * Cuts a byte stream into client messages and builds the answer to each one. Serve finds the frame
 * borders and hands each whole frame to GameProtocol::Answer, which reads it through Fields and
 * writes the reply through the local Answer builder. Numbers travel high byte first. No state is
 * kept between calls, so the caller must keep unconsumed bytes and pass them in again with what
 * arrives next.
 */
#include "tools/game_server/game_protocol.h"

#include <bit>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace toolsgameserver {
namespace {

// A reading cursor over one message. Each read checks the bytes left before it moves, so at_ never
// passes the end and a short message ends in out_of_range, which GameProtocol::Answer turns into
// no answer. It does not own the bytes.
class Fields {
 public:
  explicit Fields(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Big(std::size_t n) {
    Need(n);
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = v << 8 | bytes_[at_ + i];
    at_ += n;
    return v;
  }
  std::string Str() {
    const std::size_t n = Big(2);
    Need(n);
    std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), n);
    at_ += n;
    return s;
  }
  std::span<const std::uint8_t> Rest() const { return bytes_.subspan(at_); }

 private:
  void Need(std::size_t n) const {
    if (n > bytes_.size() - at_) throw std::out_of_range("field past the end of the message");
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Builds an answer front to back: tag, a size of 0 as a placeholder, the id, then the fields.
// Negative ids go out in two's complement, so -1001 is FF FF FC 17.
class Answer {
 public:
  explicit Answer(std::int32_t id) {
    Big(0x007F, 2);
    Big(0, 2);
    Big(static_cast<std::uint32_t>(id), 4);
  }
  Answer& Big(std::uint64_t v, std::size_t n) {
    for (std::size_t i = n; i-- > 0;) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Answer& Str(const std::string& s) {
    Big(s.size(), 2);
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
  }
  Answer& Raw(std::span<const std::uint8_t> b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  std::optional<std::vector<std::uint8_t>> Done() {
    // The size counts the whole answer, so it can be written only now: a refused login of 8 + 4 +
    // 8 + 2 bytes gets 00 16. An answer over 32767 bytes is dropped whole. The bytes are moved
    // out, so Done comes last and once.
    if (bytes_.size() > 32767) return std::nullopt;
    bytes_[2] = static_cast<std::uint8_t>(bytes_.size() >> 8);
    bytes_[3] = static_cast<std::uint8_t>(bytes_.size());
    return std::move(bytes_);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> GameProtocol::Answer(std::span<const std::uint8_t> message,
                                                              std::string* log) {
  try {
    Fields in(message);
    in.Big(2);
    in.Big(2);
    const auto id = static_cast<std::int32_t>(in.Big(4));
    switch (id) {
      case 1:
        // The full qualification is needed because a plain Answer here would name this member
        // function, not the builder.
        return ::toolsgameserver::Answer(-1).Raw(in.Rest()).Done();
      case 1001: {
        const std::string account = in.Str();
        in.Str();  // the token is not checked by this server
        if (account.empty()) return ::toolsgameserver::Answer(-1001).Big(1, 4).Big(0, 8).Str("").Done();
        // The mask keeps 47 bits, so the id is not negative when a client reads it as a signed
        // long.
        const std::uint64_t user = std::hash<std::string>{}(account) & 0x7FFFFFFFFFFFull;
        return ::toolsgameserver::Answer(-1001).Big(0, 4).Big(user, 8).Str("Player " + account).Done();
      }
      case 1201: {
        const auto match = static_cast<std::uint32_t>(in.Big(4));
        const auto player = static_cast<std::int16_t>(in.Big(2));
        in.Big(2);
        const bool won = in.Big(1) != 0;
        in.Big(4);
        const std::uint32_t rank = won ? 1 : 2;
        // A win with 11 points gives 11 * 10 + 50 = 160; a loss with 7 gives 70.
        const auto diamonds = static_cast<std::uint32_t>(player * 10 + (won ? 50 : 0));
        return ::toolsgameserver::Answer(-1201).Big(match, 4).Big(rank, 4).Big(diamonds, 4).Done();
      }
      case 3:
        // Written out by hand because Done would put the true length in the size field.
        return std::vector<std::uint8_t>{0x00, 0x7F, 0x00, 0x04, 0xDE, 0xAD, 0xBE, 0xEF};
      default:
        if (log) *log += "no handler for id " + std::to_string(id) + "\n";
        return std::nullopt;
    }
  } catch (const std::out_of_range&) {
    if (log) *log += "message fields run past its end; dropped\n";
    return std::nullopt;
  }
}

GameProtocol::Served GameProtocol::Serve(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output,
                                         std::string* log) {
  Served served;
  while (input.size() - served.consumed >= 4) {
    const std::uint8_t* at = input.data() + served.consumed;
    if (at[0] != 0x00 || at[1] != 0x7F) {
      served.broken = true;
      break;
    }
    // The size field leaves out 4 bytes, so a message of id alone carries 4 and is 8 bytes long.
    const std::size_t length = (std::size_t(at[2]) << 8 | at[3]) + 4;
    if (length < 8 || length > 32767) {
      served.broken = true;
      break;
    }
    // The rest of this frame has not come yet. That is no error: consumed stays at its first byte.
    if (input.size() - served.consumed < length) break;
    if (auto answer = Answer(std::span<const std::uint8_t>(at, length), log))
      output.insert(output.end(), answer->begin(), answer->end());
    served.consumed += length;
    ++served.messages;
  }
  if (served.broken && log) *log += "broken client frame; closing\n";
  return served;
}

}  // namespace toolsgameserver
