#pragma once
// The named parameters of one kind on one controller. A controller has a handful of them, so a
// short list searched by name beats hashing the name on every get and set; entries never move
// out of the list, so the search is all a lookup costs.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

template <class V>
class ParameterList {
 public:
  const V* Find(std::string_view name) const {
    for (const auto& [key, value] : items_)
      if (key.size() == name.size() && key == name) return &value;
    return nullptr;
  }
  V* Find(std::string_view name) { return const_cast<V*>(std::as_const(*this).Find(name)); }
  // The named entry, made with its default value on first use.
  V& Slot(std::string_view name) {
    if (V* v = Find(name)) return *v;
    return items_.emplace_back(std::string(name), V{}).second;
  }

 private:
  std::vector<std::pair<std::string, V>> items_;
};

}  // namespace engine
