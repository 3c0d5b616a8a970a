#pragma once
// The key/value list form of the framework's data files: {"keys": [texts], "values": [texts]}, the
// i-th key mapping to the i-th value. Pairs are taken up to the shorter list; a key given twice
// keeps its last value.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace services {

class RnSerialization {
 public:
  static constexpr size_t kMaxBytes = 4u << 20;

  std::vector<std::string> keys;
  std::vector<std::string> values;
  std::unordered_map<std::string, std::string> target;

  // Rebuilds `target` from the two lists.
  void OnAfterDeserialize();

  // None with the reason for a text that is not the form (or larger than kMaxBytes).
  static std::optional<RnSerialization> FromJson(std::string_view text, std::string* error = nullptr);
};

}  // namespace services
