#pragma once
// An event of an SDK object: handlers subscribe on any thread and are called on the thread that
// raises the event (the advertising network's worker thread).
//
// A handler unsubscribed while the event is being raised may still be called once by that raise.

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

template <class... Args>
class SdkEvent {
 public:
  using Handler = std::function<void(const Args&...)>;

  uint64_t Subscribe(Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_.emplace_back(++lastToken_, std::move(handler));
    return lastToken_;
  }
  void Unsubscribe(uint64_t token) {
    std::lock_guard lock(mutex_);
    std::erase_if(handlers_, [token](const auto& entry) { return entry.first == token; });
  }
  bool empty() const {
    std::lock_guard lock(mutex_);
    return handlers_.empty();
  }
  size_t size() const {
    std::lock_guard lock(mutex_);
    return handlers_.size();
  }

  // Calls every handler outside the lock, so that a handler may subscribe or unsubscribe.
  void Raise(const Args&... args) const {
    std::vector<std::pair<uint64_t, Handler>> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = handlers_;
    }
    for (const auto& entry : snapshot)
      if (entry.second) entry.second(args...);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<uint64_t, Handler>> handlers_;
  uint64_t lastToken_ = 0;
};

}  // namespace platform
