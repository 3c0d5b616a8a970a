/*
 * Wires the timer and event members to process-wide services through lambdas that hold no state of
 * their own, so copies of a ModuleServices share the same timers and event bus.
 */
#include "framework/boot/hotfix/module_services.h"

#include <memory>
#include <utility>

#include "framework/core/event/app_event.h"
#include "platform/io/timer_service.h"

namespace framework {

ModuleServices::ModuleServices() {
  delay = [](double seconds, std::function<void()> callback) {
    return platform::TimerService::Instance().Delay(seconds, std::move(callback));
  };
  cancelDelay = [](uint64_t id) { platform::TimerService::Instance().Cancel(id); };
  broadcast = [](const std::string& key, const std::optional<std::string>& payload) {
    // No payload becomes an empty ObjectRef, while an empty text still travels as a text.
    AppEvent::BroadCastEvent(key, payload ? ObjectRef::Of(*payload) : ObjectRef());
  };
  listen = [](const std::string& key, Listener listener) -> std::function<void()> {
    auto action = MakeEventAction([listener = std::move(listener)](const ObjectRef& payload) {
      const std::string* text = payload.As<std::string>();
      listener(text ? std::optional<std::string>(*text) : std::nullopt);
    });
    AppEvent::OnEvent(key, action);
    // Unregistering takes the key together with the registered action, so the closure keeps both.
    return [key, action] { AppEvent::UnRegisterEvent(key, action); };
  };
}

}  // namespace framework
