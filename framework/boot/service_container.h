#pragma once
// The service container of the boot scene: routes bound to methods by name. On its first frame it
// has started and dispatches "bootstrap://start". Other routes may be dispatched by the front end.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/scene/component.h"

namespace framework {

class ServiceContainer : public engine::Component {
 public:
  static constexpr std::string_view kStartRoute = "bootstrap://start";

  // Binds a route; a route bound again takes the new method.
  void Bind(std::string route, std::function<void()> method);
  // Runs the method bound to the route; false (logged) when none is bound.
  bool Dispatch(std::string_view route);
  bool started() const { return started_; }

  void Start() override;

 private:
  std::map<std::string, std::function<void()>, std::less<>> routes_;
  bool started_ = false;
};

}  // namespace framework
