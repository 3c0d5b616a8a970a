#pragma once
// The result of a pure computation, kept with the arguments it was made from. While a call's
// arguments are bitwise those of the kept result, that result is handed back and the computation
// does not run again, so a caller gets exactly what a fresh computation would give (padding bytes
// can only cause a needless recomputation, never a wrong hit). The computation must depend on its
// arguments alone.

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace engine {

template <typename Result, typename... Args>
class LastResult {
  static_assert(sizeof...(Args) > 0);
  static_assert((std::is_trivially_copyable_v<Args> && ...), "arguments are compared as bytes");

 public:
  template <typename Compute>
  const Result& Get(Compute&& compute, const Args&... args) {
    Key key;
    std::size_t at = 0;
    ((std::memcpy(key.data() + at, &args, sizeof(Args)), at += sizeof(Args)), ...);
    if (!kept_ || key != key_) {
      result_ = compute(args...);
      key_ = key;
      kept_ = true;
    }
    return result_;
  }

 private:
  using Key = std::array<unsigned char, (sizeof(Args) + ...)>;
  Key key_{};
  Result result_{};
  bool kept_ = false;
};

}  // namespace engine
