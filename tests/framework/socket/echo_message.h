#pragma once
// An echo request (id 1) for the game server and the answer it gives: the same bytes with the
// answer's size field (the whole length) and id -1. Header-only (tests and benchmarks).

#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace sockettest {

inline std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> EchoPair(std::size_t size, std::mt19937& random) {
  std::vector<std::uint8_t> request(size);
  for (auto& b : request) b = static_cast<std::uint8_t>(random());
  const auto put = [](std::vector<std::uint8_t>& m, std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) m[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * (n - 1 - i)));
  };
  put(request, 0, 0x007F, 2);
  put(request, 2, static_cast<std::uint32_t>(size - 4), 2);
  put(request, 4, 1, 4);
  std::vector<std::uint8_t> answer = request;
  put(answer, 2, static_cast<std::uint32_t>(size), 2);
  put(answer, 4, static_cast<std::uint32_t>(-1), 4);
  return {std::move(request), std::move(answer)};
}

}  // namespace sockettest
