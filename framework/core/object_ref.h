#pragma once
// ObjectRef: one untyped, shared reference to any object, or none. It is the payload of an event and
// the result of an event function. Copies refer to the same object; equality is identity.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace framework {

class ObjectRef {
 public:
  ObjectRef() noexcept = default;
  ObjectRef(std::nullptr_t) noexcept {}  // NOLINT: none converts implicitly, as a null reference does
  template <class T>
  ObjectRef(std::shared_ptr<T> object) noexcept  // NOLINT: any shared object is an object reference
      : object_(std::const_pointer_cast<std::remove_cv_t<T>>(std::move(object))),
        type_(object_ ? &typeid(T) : nullptr) {}

  // A new object of type T built from args.
  template <class T, class... Args>
  static ObjectRef Make(Args&&... args) {
    return ObjectRef(std::make_shared<T>(std::forward<Args>(args)...));
  }
  // A new object holding a copy (or the moved value) of value.
  template <class T>
  static ObjectRef Of(T&& value) {
    return Make<std::decay_t<T>>(std::forward<T>(value));
  }

  explicit operator bool() const noexcept { return object_ != nullptr; }
  bool IsNone() const noexcept { return object_ == nullptr; }

  // The object when it was made as exactly a T; nullptr for none or another type.
  template <class T>
  T* As() const noexcept {
    if (type_ == nullptr || *type_ != typeid(T)) return nullptr;
    return static_cast<T*>(object_.get());
  }
  template <class T>
  bool Is() const noexcept {
    return As<T>() != nullptr;
  }
  // Shared ownership of the object as a T; empty for none or another type.
  template <class T>
  std::shared_ptr<T> Share() const noexcept {
    T* p = As<T>();
    return p ? std::shared_ptr<T>(object_, p) : std::shared_ptr<T>();
  }

  // typeid(void) for none.
  const std::type_info& Type() const noexcept { return type_ ? *type_ : typeid(void); }
  const void* Address() const noexcept { return object_.get(); }

  friend bool operator==(const ObjectRef& a, const ObjectRef& b) noexcept { return a.object_ == b.object_; }
  friend bool operator==(const ObjectRef& a, std::nullptr_t) noexcept { return a.object_ == nullptr; }

 private:
  std::shared_ptr<void> object_;
  const std::type_info* type_ = nullptr;
};

}  // namespace framework
