#pragma once
// The UI root: the components on screen, drawn in ascending sorting order (equal orders in the
// order they were added). Its size is the screen in design pixels (see UiConfig); full-screen
// components take that size.

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/uikit/component.h"

namespace platform::uikit {

class UiRoot {
 public:
  UiRoot() = default;
  ~UiRoot();
  UiRoot(const UiRoot&) = delete;
  UiRoot& operator=(const UiRoot&) = delete;

  void SetSize(float width, float height);
  glm::vec2 size() const { return size_; }

  // A component already on the root is moved to its place for its (possibly new) sorting order.
  void AddChild(std::shared_ptr<Component> component);
  void RemoveChild(const Component* component);
  bool Contains(const Component* component) const;
  // In drawing order.
  const std::vector<std::shared_ptr<Component>>& children() const { return children_; }

  void Tick(double deltaSeconds);

 private:
  glm::vec2 size_{1080.0f, 1920.0f};
  std::vector<std::shared_ptr<Component>> children_;
};

}  // namespace platform::uikit
