#pragma once
// CallbackList: the ordered list of distinct callbacks of an event item or channel.
//
// Walks go by index and re-read the length before each step, so a callback added during a walk is
// called in the same walk and a removed one shifts the later ones down. A callback removed while a
// walk is running (even the one being called) is kept alive until the outermost walk of this list
// ends, so no callable is destroyed while it runs. A list whose owner keeps removed callbacks alive
// itself (Remove and Clear given a parking place) may be walked without that bookkeeping
// (CallEachParked). Main thread only.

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
  // With parked, the removed callback is moved there instead of being dropped.
  bool Remove(const Handle& callback, std::vector<Handle>* parked = nullptr) {
    auto it = std::find(list_.begin(), list_.end(), callback);
    if (it == list_.end()) return false;
    if (parked) {
      parked->push_back(std::move(*it));
    } else if (state_ & kWalking) {
      Retire(std::move(*it));
    }
    list_.erase(it);
    return true;
  }
  void Clear(std::vector<Handle>* parked = nullptr) {
    if (parked) {
      for (auto& callback : list_) parked->push_back(std::move(callback));
    } else if (state_ & kWalking) {
      for (auto& callback : list_) Retire(std::move(callback));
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
    Walk(args...);
  }
  // CallEach for a list whose every removal, while any walk of it may run, is given a parking
  // place that outlives the walks.
  template <class... Args>
  void CallEachParked(const Args&... args) {
    Walk(args...);
  }

  // The first callback's result; def when the list is empty.
  template <class R, class... Args>
  R CallFirst(R def, const Args&... args) {
    if (list_.empty()) return def;
    WalkGuard guard(*this);
    return (*list_.front())(args...);
  }

 private:
  template <class... Args>
  void Walk(const Args&... args) {
    // By index, the list read again after each call: the callback may have added or removed some.
    for (std::size_t i = 0; i < list_.size(); ++i) (*list_[i])(args...);
  }

  static constexpr unsigned char kWalking = 1;  // a walk of this list is running
  static constexpr unsigned char kRetired = 2;  // and retired_ holds callbacks it removed

  void Retire(Handle callback) {
    retired_.push_back(std::move(callback));
    state_ |= kRetired;
  }
  // Ends the outermost walk. The retired callbacks die after the list is idle again, so that their
  // destructors may use the list.
  void EndWalk() {
    if (state_ == kWalking) [[likely]] {
      state_ = 0;
      return;
    }
    EndWalkRetired();
  }
  [[gnu::noinline]] void EndWalkRetired() {
    std::vector<Handle> retired;
    retired.swap(retired_);
    state_ = 0;
  }

  class WalkGuard {
   public:
    // Only the outermost walk sets and clears the state: plain stores, not a counter, keep the
    // per-broadcast cost off a read-modify-write chain.
    explicit WalkGuard(CallbackList& list) : list_(list), outer_(list.state_ == 0) { list_.state_ |= kWalking; }
    ~WalkGuard() {
      if (outer_) list_.EndWalk();
    }
    WalkGuard(const WalkGuard&) = delete;
    WalkGuard& operator=(const WalkGuard&) = delete;

   private:
    CallbackList& list_;
    const bool outer_;
  };

  std::vector<Handle> list_;
  std::vector<Handle> retired_;
  unsigned char state_ = 0;  // kWalking and kRetired
};

}  // namespace framework
