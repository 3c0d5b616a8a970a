#include "framework/boot/service_container.h"

#include "framework/core/log/log.h"

namespace framework {

void ServiceContainer::Bind(std::string route, std::function<void()> method) { routes_[std::move(route)] = std::move(method); }

bool ServiceContainer::Dispatch(std::string_view route) {
  auto it = routes_.find(route);
  if (it == routes_.end() || !it->second) {
    Log::Error("no method is bound to the route " + std::string(route));
    return false;
  }
  // A copy: the method may bind routes.
  auto method = it->second;
  method();
  return true;
}

void ServiceContainer::Start() {
  if (started_) return;
  // Set before the dispatch, so a method that calls Start again returns at once.
  started_ = true;
  Dispatch(kStartRoute);
}

}  // namespace framework
