#pragma once
// BinaryReader: reads one received message. Every read is bounded by the message: a read past its
// end throws MessageReadError and moves nothing, so no read ever leaves the buffer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

namespace framework {

class MessageReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BinaryReader {
 public:
  BinaryReader() = default;
  explicit BinaryReader(std::span<const std::uint8_t> message) : bytes_(message) {}

  void Reset(std::span<const std::uint8_t> message) {
    bytes_ = message;
    position_ = 0;
  }
  std::size_t position() const { return position_; }
  std::size_t size() const { return bytes_.size(); }
  std::size_t remaining() const { return bytes_.size() - position_; }

  // Copies n bytes to out and advances.
  void Read(void* out, std::size_t n) {
    if (n > remaining()) [[unlikely]] PastTheEnd(n);
    std::memcpy(out, bytes_.data() + position_, n);
    position_ += n;
  }
  // A view of the next n bytes, valid while the message is; advances.
  std::span<const std::uint8_t> Take(std::size_t n) {
    if (n > remaining()) [[unlikely]] PastTheEnd(n);
    auto view = bytes_.subspan(position_, n);
    position_ += n;
    return view;
  }

 private:
  [[noreturn]] [[gnu::cold]] [[gnu::noinline]] void PastTheEnd(std::size_t n) const {
    throw MessageReadError("read of " + std::to_string(n) + " bytes at offset " + std::to_string(position_) +
                           " passes the end of a " + std::to_string(bytes_.size()) + "-byte message");
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace framework
