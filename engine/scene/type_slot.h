#pragma once
// Dense numbers for component types, so that lookups by type index a vector instead of hashing a
// type name. A type's number is fixed for the process once asked for. Main thread only.

#include <cstddef>
#include <typeindex>
#include <unordered_map>

namespace engine {

class TypeSlot {
 public:
  // The number of a dynamic type (used when a component is added).
  static size_t Of(std::type_index type) {
    auto [it, added] = slots_.try_emplace(type, slots_.size());
    return it->second;
  }
  // The number of T, looked up once per type.
  template <class T>
  static size_t Of() {
    static const size_t slot = Of(std::type_index(typeid(T)));
    return slot;
  }

 private:
  static inline std::unordered_map<std::type_index, size_t> slots_;
};

}  // namespace engine
