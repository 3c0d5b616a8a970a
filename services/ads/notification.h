#pragma once
// A notification of the game's services: a multicast list of subscribers, main thread only.
//
// Subscribe() hands out a token that Unsubscribe() takes back. Invoke() calls the subscribers in
// the order they subscribed; one removed during a delivery is not called by it afterwards, one
// added during a delivery is first called by the next.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace services {

template <class... Args>
class Notification {
 public:
  using Handler = std::function<void(const Args&...)>;

  // An empty handler subscribes nothing and gets token 0, which Unsubscribe ignores.
  uint64_t Subscribe(Handler handler) {
    if (!handler) return 0;
    handlers_.emplace_back(++lastToken_, std::move(handler));
    return lastToken_;
  }
  void Unsubscribe(uint64_t token) {
    std::erase_if(handlers_, [token](const auto& entry) { return entry.first == token; });
  }
  bool HasSubscribers() const { return !handlers_.empty(); }
  size_t size() const { return handlers_.size(); }

  void Invoke(const Args&... args) {
    if (handlers_.empty()) return;
    std::vector<uint64_t> tokens;
    tokens.reserve(handlers_.size());
    for (const auto& entry : handlers_) tokens.push_back(entry.first);
    for (uint64_t token : tokens) {
      Handler handler;
      for (const auto& entry : handlers_)
        if (entry.first == token) handler = entry.second;
      if (handler) handler(args...);
    }
  }

 private:
  std::vector<std::pair<uint64_t, Handler>> handlers_;
  uint64_t lastToken_ = 0;
};

}  // namespace services
