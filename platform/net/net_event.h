#pragma once
// NetEvent: a list of subscribers that the network thread raises. Subscribe and Unsubscribe may be
// called from any thread; a subscriber removed while the event is being raised may still see that
// one raise, never a later one.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

template <class... Args>
class NetEvent {
 public:
  using Handler = std::function<void(const Args&...)>;
  using Token = std::uint64_t;

  // 0 for an empty handler.
  Token Subscribe(Handler handler) {
    if (!handler) return 0;
    std::lock_guard lock(mutex_);
    handlers_.emplace_back(++lastToken_, std::move(handler));
    return lastToken_;
  }
  void Unsubscribe(Token token) {
    std::lock_guard lock(mutex_);
    std::erase_if(handlers_, [token](const auto& entry) { return entry.first == token; });
  }
  void Raise(const Args&... args) const {
    std::vector<std::pair<Token, Handler>> copy;
    {
      std::lock_guard lock(mutex_);
      if (handlers_.empty()) return;
      copy = handlers_;
    }
    for (const auto& entry : copy) entry.second(args...);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<Token, Handler>> handlers_;
  Token lastToken_ = 0;
};

}  // namespace platform
