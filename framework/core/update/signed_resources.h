#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace framework {

// What the signed version record says of its resource version's list and manifest. The update takes
// only a list and a manifest that match what is given here, and caps each body at its signed size;
// what is not given falls back to the update's own caps (and, for the manifest, to its checks as a
// bundle alone).
struct SignedResources {
  SignedResources() = default;
  SignedResources(std::optional<std::string> listSha256) : listSha256(std::move(listSha256)) {}  // NOLINT

  std::optional<std::string> listSha256;
  std::optional<int64_t> listSize;    // the inflated list
  std::optional<int64_t> listGzSize;  // the list as served
  std::optional<std::string> manifestSha256;
  std::optional<int64_t> manifestSize;
};

}  // namespace framework
