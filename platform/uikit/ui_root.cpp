/*
 * Keeps the list of components on screen sorted, and each one's root_ pointer in step with it.
 * AddChild takes a component off its present root before inserting it, so it sits on one root at a
 * time. SetSize and AddChild both pass the root's size to full-screen components.
 */
#include "platform/uikit/ui_root.h"

#include <algorithm>

namespace platform::uikit {

UiRoot::~UiRoot() {
  // Components are shared and may outlive the root, so their back pointers are cleared.
  for (const auto& c : children_) c->root_ = nullptr;
}

void UiRoot::SetSize(float width, float height) {
  size_ = {width, height};
  for (const auto& c : children_)
    if (c->fullScreen()) c->SetSize(width, height);
}

void UiRoot::AddChild(std::shared_ptr<Component> component) {
  if (!component || component->disposed()) return;
  RemoveChild(component.get());
  if (component->root_ && component->root_ != this) component->root_->RemoveChild(component.get());
  component->root_ = this;
  if (component->fullScreen()) component->SetSize(size_.x, size_.y);
  // Behind equal orders: adding 1 to 0, 1, 1, 2 inserts at index 3. The order is read here alone,
  // so a later change needs another AddChild.
  const auto at = std::upper_bound(children_.begin(), children_.end(), component->sortingOrder,
                                   [](int order, const std::shared_ptr<Component>& c) { return order < c->sortingOrder; });
  children_.insert(at, std::move(component));
}

void UiRoot::RemoveChild(const Component* component) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == component; });
  if (it == children_.end()) return;
  (*it)->root_ = nullptr;
  children_.erase(it);
}

bool UiRoot::Contains(const Component* component) const {
  return std::any_of(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == component; });
}

void UiRoot::Tick(double deltaSeconds) {
  const auto children = children_;  // a completion may remove a component
  for (const auto& c : children) c->Tick(deltaSeconds);
}

}  // namespace platform::uikit
