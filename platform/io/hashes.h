#pragma once
// Content hashes as lower-case hex.

#include <memory>
#include <string>
#include <string_view>

namespace platform {

std::string Md5Hex(std::string_view data);
std::string Sha256Hex(std::string_view data);

// Incremental forms: Update any number of times, then FinalHex once (later calls give the same).
class Md5Stream {
 public:
  Md5Stream();
  ~Md5Stream();
  void Update(std::string_view data);
  std::string FinalHex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  void Update(std::string_view data);
  std::string FinalHex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
