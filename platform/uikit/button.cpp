#include "platform/uikit/button.h"

#include "platform/uikit/ui_system.h"

namespace platform::uikit {

std::shared_ptr<Element> Button::Clone() const {
  auto copy = std::shared_ptr<Button>(new Button(*this));
  copy->handlers_.clear();
  copy->clicks_ = 0;
  return copy;
}

void Button::AddClickHandler(ClickHandler handler) {
  if (handler) handlers_.push_back(std::move(handler));
}

void Button::Click() {
  if (!enabled) return;
  ++clicks_;
  UiSystem::Instance().PlayClickSound(sound);
  // A handler may dispose the tree that holds this button: keep it and the handlers alive.
  const std::shared_ptr<Element> self = weak_from_this().lock();
  const std::vector<ClickHandler> handlers = handlers_;
  for (const ClickHandler& h : handlers) h(*this);
}

}  // namespace platform::uikit
