#pragma once
// One element of a component: a rectangle in design pixels relative to its parent component's
// top-left corner, kept in place by its anchors when the parent is given another size than it was
// designed at. Elements live in a component tree held by shared pointers; a parent outlives its
// children's use of parent().

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/uikit/element_kind.h"

namespace platform::uikit {

class Component;

// Which parent edge an element keeps its distance to when the parent is resized; Stretch keeps
// both distances (the element grows with the parent).
enum class Anchor { Start, Center, End, Stretch };

struct Rect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
};

// The element shows only while a controller of its component is on one of these pages.
struct DisplayGate {
  std::string controller;
  std::vector<int> pages;
};

class Element : public std::enable_shared_from_this<Element> {
 public:
  Element(ElementKind kind, std::string name) : kind_(kind), name_(std::move(name)) { id = name_; }
  virtual ~Element() = default;

  ElementKind kind() const { return kind_; }
  const std::string& name() const { return name_; }

  // A deep copy, without parent and without handlers or callbacks.
  virtual std::shared_ptr<Element> Clone() const = 0;
  // Advances what runs over time (tweens); called once a frame through the tree.
  virtual void Tick(double /*deltaSeconds*/) {}

  // Where it sits in its parent now (after the parent's size was applied).
  const Rect& rect() const { return rect_; }
  // Places the element for a parent of `parentSize` that was designed at `designParentSize`.
  virtual void Layout(glm::vec2 parentSize, glm::vec2 designParentSize);

  // Visible and passing its gate against its parent's controllers.
  bool shown() const;
  // Shown, and so is every component above it.
  bool shownInTree() const;
  Component* parent() const { return parent_; }

  std::string id;       // the element's id within its component, for translated strings
  Rect design;          // as designed, in the parent's design space
  Anchor anchorX = Anchor::Start, anchorY = Anchor::Start;
  glm::vec4 color{1.0f};
  float alpha = 1.0f;
  float cornerRadius = 0.0f;
  bool visible = true;
  std::optional<DisplayGate> gate;

 protected:
  // Copies the design, not the place in a tree.
  Element(const Element& other);
  Element& operator=(const Element&) = delete;
  void SetRect(const Rect& r) { rect_ = r; }

 private:
  friend class Component;
  ElementKind kind_;
  std::string name_;
  Rect rect_;
  Component* parent_ = nullptr;
};

}  // namespace platform::uikit
