#pragma once
// SocketNotification: the subscribers of one notification of the socket, called on the main thread.
// A subscriber may add or remove subscribers while it is called; the change counts from the next
// notification.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace framework {

template <class... Args>
class SocketNotification {
 public:
  using Handler = std::function<void(const Args&...)>;
  using Token = std::uint64_t;

  // 0 for an empty handler.
  Token Add(Handler handler) {
    if (!handler) return 0;
    handlers_.emplace_back(++last_, std::move(handler));
    return last_;
  }
  void Remove(Token token) {
    std::erase_if(handlers_, [token](const auto& entry) { return entry.first == token; });
  }
  bool HasSubscribers() const { return !handlers_.empty(); }
  void Invoke(const Args&... args) const {
    const auto copy = handlers_;
    for (const auto& entry : copy) entry.second(args...);
  }

 private:
  std::vector<std::pair<Token, Handler>> handlers_;
  Token last_ = 0;
};

}  // namespace framework
