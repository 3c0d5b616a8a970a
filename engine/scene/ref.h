#pragma once
// A checked reference to a scene object or component. It reads as absent (null) once its target
// has been removed; it never dangles. Copy it freely; keep it instead of raw pointers across frames.

#include <cassert>
#include <cstddef>
#include <type_traits>

#include "engine/scene/object_table.h"

namespace engine {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target) {
    if (target) handle_ = target->lifeHandle();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : ptr_(other.ptr_), handle_(other.handle_) {}

  T* get() const { return ptr_ && ObjectTable::Alive(handle_) ? ptr_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* p = get();
    assert(p && "dereferencing an absent Ref");
    return p;
  }
  T& operator*() const { return *operator->(); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  template <class U>
  friend class Ref;
  T* ptr_ = nullptr;
  LifeHandle handle_{};
};

}  // namespace engine
