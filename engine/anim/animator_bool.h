#pragma once
// One named boolean of an animator, for a caller that reads or sets it every frame: the name is
// looked up once per animator, then the parameter is reached by its position. Handed a different
// animator (another controller, or a new one in a reused slot), it looks the name up again, so a
// caller may change its controller at any time. Get and Set behave exactly as GetBool and SetBool
// by name.

#include <cstddef>
#include <string_view>

#include "engine/anim/animator.h"
#include "engine/scene/object_table.h"

namespace engine {

class AnimatorBool {
 public:
  // The name must outlive this object (a literal).
  explicit constexpr AnimatorBool(std::string_view name) : name_(name) {}

  bool Get(Animator& animator) { return animator.GetBoolAt(IndexIn(animator)); }
  void Set(Animator& animator, bool value) { animator.SetBoolAt(IndexIn(animator), value); }

 private:
  size_t IndexIn(Animator& animator) {
    const LifeHandle h = animator.lifeHandle();
    if (!resolved_ || h.slot != of_.slot || h.generation != of_.generation) [[unlikely]]
      Resolve(animator);
    return index_;
  }
  void Resolve(Animator& animator);

  std::string_view name_;
  LifeHandle of_{};
  size_t index_ = 0;
  bool resolved_ = false;
};

}  // namespace engine
