#pragma once
// CallbackList: the ordered list of distinct callbacks of an event item or channel.
//
// Walks go by index and re-read the length before each step, so a callback added during a walk is
// called in the same walk and a removed one shifts the later ones down. A callback removed while a
// walk is running (even the one being called) is kept alive until the outermost walk of this list
// ends, so no callable is destroyed while it runs. Main thread only.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace framework {

template <class Fn>
class CallbackList {
 public:
  using Handle = std::shared_ptr<const Fn>;

  // False for none or a callback already held.
  bool Add(Handle callback) {
    if (!callback || Contains(callback)) return false;
    list_.push_back(std::move(callback));
    return true;
  }
  bool Remove(const Handle& callback) {
    auto it = std::find(list_.begin(), list_.end(), callback);
    if (it == list_.end()) return false;
    if (walking_) retired_.push_back(std::move(*it));
    list_.erase(it);
    return true;
  }
  void Clear() {
    if (walking_) {
      for (auto& callback : list_) retired_.push_back(std::move(callback));
    }
    list_.clear();
  }
  bool Contains(const Handle& callback) const {
    return std::find(list_.begin(), list_.end(), callback) != list_.end();
  }
  std::size_t Size() const { return list_.size(); }
  bool Empty() const { return list_.empty(); }

  // Calls every callback in order with args.
  template <class... Args>
  void CallEach(const Args&... args) {
    WalkGuard guard(*this);
    for (std::size_t i = 0; i < list_.size(); ++i) (*list_[i])(args...);
  }

  // The first callback's result; def when the list is empty.
  template <class R, class... Args>
  R CallFirst(R def, const Args&... args) {
    if (list_.empty()) return def;
    WalkGuard guard(*this);
    return (*list_.front())(args...);
  }

 private:
  class WalkGuard {
   public:
    // Only the outermost walk sets and clears the flag: plain stores, not a counter, keep the
    // per-broadcast cost off a read-modify-write chain.
    explicit WalkGuard(CallbackList& list) : list_(list), outer_(!list.walking_) { list_.walking_ = true; }
    ~WalkGuard() {
      if (!outer_) return;
      list_.walking_ = false;
      if (!list_.retired_.empty()) list_.retired_.clear();
    }
    WalkGuard(const WalkGuard&) = delete;
    WalkGuard& operator=(const WalkGuard&) = delete;

   private:
    CallbackList& list_;
    const bool outer_;
  };

  std::vector<Handle> list_;
  std::vector<Handle> retired_;
  bool walking_ = false;  // a walk of this list is running
};

}  // namespace framework
