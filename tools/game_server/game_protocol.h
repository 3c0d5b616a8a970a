#pragma once
// GameProtocol: what the test game server answers. A client message is head tag 00 7F, size (its
// length minus 4), id, fields; an answer is head tag, size (its whole length), id, fields. Ids:
//   1     echo: answered with id -1 and the same fields
//   1001  login (string account, string token): -1001 (int result 0 | 1 for an empty account,
//         long user id, string nickname)
//   1201  match report (int match, short player points, short opponent points, bool won, float
//         seconds): -1201 (int match, int rank, int diamonds)
//   3     asks for a broken frame (a size field of 4), to test how clients take one
// Other ids, and messages whose fields run short, get no answer.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace toolsgameserver {

class GameProtocol {
 public:
  struct Served {
    std::size_t consumed = 0;  // bytes of the whole messages taken from the front
    std::size_t messages = 0;
    bool broken = false;       // no tag at the front, or a size outside 4..32763: the connection closes
  };
  // Takes the whole client messages at the front of `input` and appends their answers, in order, to
  // `output`; what follows the last whole message is left for more bytes.
  static Served Serve(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output,
                      std::string* log = nullptr);
  // The answer to one whole client message; none for no answer.
  static std::optional<std::vector<std::uint8_t>> Answer(std::span<const std::uint8_t> message,
                                                         std::string* log = nullptr);
};

}  // namespace toolsgameserver
