/*
 * Holds child elements in order with the controllers they are gated on, and passes layout,
 * ticking, translation and disposal down the tree. AddChild sets the parent and places the child
 * at once; SetSize and Layout both end in Relayout, which reaches nested components through their
 * own Layout. Dispose empties the component for good: AddChild ignores children from then on.
 */
#include "platform/uikit/component.h"

#include <deque>

#include "platform/uikit/button.h"
#include "platform/uikit/text_field.h"
#include "platform/uikit/translation_table.h"
#include "platform/uikit/ui_root.h"

namespace platform::uikit {

Component::Component(std::string name, std::string componentId, std::string packageName)
    : Element(ElementKind::Component, std::move(name)),
      componentId_(std::move(componentId)),
      packageName_(std::move(packageName)) {}

Component::Component(const Component& other)
    : Element(other),
      sortingOrder(other.sortingOrder),
      componentId_(other.componentId_),
      packageName_(other.packageName_),
      controllers_(other.controllers_),
      designSize_(other.designSize_),
      fullScreen_(other.fullScreen_) {
  // AddChild gives each clone this component as its parent and lays it out, which needs the
  // rectangle and designSize_ copied above. root_ and disposed_ keep their defaults, so a copy
  // belongs to no root.
  for (const auto& child : other.children_) AddChild(child->Clone());
}

std::shared_ptr<Element> Component::Clone() const { return std::shared_ptr<Element>(new Component(*this)); }

void Component::AddChild(std::shared_ptr<Element> child) {
  if (!child || disposed_) return;
  child->parent_ = this;
  child->Layout({rect().width, rect().height}, designSize_);
  children_.push_back(std::move(child));
}

std::shared_ptr<Element> Component::GetChild(std::string_view name) const {
  for (const auto& c : children_)
    if (c->name() == name) return c;
  return nullptr;
}

std::shared_ptr<Element> Component::GetChildByPath(std::string_view path) const {
  const Component* at = this;
  // For "a.b" the first turn finds "a" and cuts the path to "b"; the second sees no dot and
  // returns that child. A part before a dot that is not a component ends the walk with null.
  while (true) {
    const size_t dot = path.find('.');
    std::shared_ptr<Element> child = at->GetChild(path.substr(0, dot));
    if (!child || dot == std::string_view::npos) return child;
    at = dynamic_cast<const Component*>(child.get());
    if (!at) return nullptr;
    path.remove_prefix(dot + 1);
  }
}

std::shared_ptr<Element> Component::FindDescendant(std::string_view name) const {
  std::deque<const Component*> open{this};
  while (!open.empty()) {
    const Component* c = open.front();
    open.pop_front();
    for (const auto& child : c->children_) {
      if (child->name() == name) return child;
      if (auto* nested = dynamic_cast<const Component*>(child.get())) open.push_back(nested);
    }
  }
  return nullptr;
}

void Component::AddController(Controller controller) {
  // A controller of the same name is replaced in place. Adding a new one may move the vector, so
  // pointers from GetController do not outlive an AddController.
  if (Controller* same = GetController(controller.name())) *same = std::move(controller);
  else controllers_.push_back(std::move(controller));
}

Controller* Component::GetController(std::string_view name) {
  for (auto& c : controllers_)
    if (c.name() == name) return &c;
  return nullptr;
}

const Controller* Component::GetController(std::string_view name) const {
  return const_cast<Component*>(this)->GetController(name);
}

void Component::SetSize(float width, float height) {
  Rect r = rect();
  r.width = width;
  r.height = height;
  // Only the current rectangle changes, not `design`: the next Layout from a parent works the size
  // out from `design` again.
  SetRect(r);
  Relayout();
}

void Component::Layout(glm::vec2 parentSize, glm::vec2 designParentSize) {
  Element::Layout(parentSize, designParentSize);
  Relayout();
}

void Component::Relayout() {
  const glm::vec2 size(rect().width, rect().height);
  for (const auto& c : children_) c->Layout(size, designSize_);
}

void Component::Tick(double deltaSeconds) {
  // A copy: a completion may dispose this component.
  const std::vector<std::shared_ptr<Element>> children = children_;
  for (const auto& c : children) c->Tick(deltaSeconds);
}

void Component::ApplyTranslations(const TranslationTable& strings) {
  for (const auto& c : children_) {
    if (auto* nested = dynamic_cast<Component*>(c.get())) {
      nested->ApplyTranslations(strings);
      continue;
    }
    // Texts are looked up under the id of the component that directly holds the element, so nested
    // components use their own componentId.
    const std::string* text = strings.Find(componentId_, c->id);
    if (!text) continue;
    if (auto* t = dynamic_cast<TextField*>(c.get())) t->SetText(*text);
    else if (auto* b = dynamic_cast<Button*>(c.get())) b->title = *text;
  }
}

void Component::Dispose() {
  if (disposed_) return;
  // Set before the calls below, so that a Dispose reached from within them returns at once.
  disposed_ = true;
  if (root_) root_->RemoveChild(this);
  for (const auto& c : children_) {
    if (auto* nested = dynamic_cast<Component*>(c.get())) nested->Dispose();
    if (auto* b = dynamic_cast<Button*>(c.get())) b->ClearClickHandlers();
    // Someone else may still hold the child; without this its parent() would dangle.
    c->parent_ = nullptr;
  }
  children_.clear();
  controllers_.clear();
}

}  // namespace platform::uikit
