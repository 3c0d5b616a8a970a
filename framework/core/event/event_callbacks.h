#pragma once
// Callbacks of the event bus. A callback is a shared callable: its identity is the shared object, so the
// same callback can be found again to unregister it, and a list holds it at most once. Keep the
// handle returned by the Make* helpers to unregister later; two handles made from equal lambdas are
// different callbacks.

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "framework/core/object_ref.h"

namespace framework {

// An action taking the payload.
using EventActionFn = std::function<void(const ObjectRef& payload)>;
// A function from payload to result (none allowed).
using EventFuncFn = std::function<ObjectRef(const ObjectRef& payload)>;
// A channel action taking the event name and the payload.
using ChannelActionFn = std::function<void(std::string_view eventName, const ObjectRef& payload)>;

using EventAction = std::shared_ptr<const EventActionFn>;
using EventFunc = std::shared_ptr<const EventFuncFn>;
using ChannelAction = std::shared_ptr<const ChannelActionFn>;

template <class F>
EventAction MakeEventAction(F&& f) {
  return std::make_shared<const EventActionFn>(std::forward<F>(f));
}
template <class F>
EventFunc MakeEventFunc(F&& f) {
  return std::make_shared<const EventFuncFn>(std::forward<F>(f));
}
template <class F>
ChannelAction MakeChannelAction(F&& f) {
  return std::make_shared<const ChannelActionFn>(std::forward<F>(f));
}

}  // namespace framework
