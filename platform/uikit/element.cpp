/*
 * Copies an element's design, places it for its parent's size and decides whether it shows. Layout
 * starts from `design` and not from the last result, so repeated calls do not drift. Visibility is
 * worked out on each call from the parent's controllers, so a page change needs no notice to the
 * elements.
 */
#include "platform/uikit/element.h"

#include <algorithm>

#include "platform/uikit/component.h"
#include "platform/uikit/controller.h"

namespace platform::uikit {

Element::Element(const Element& other)
    : std::enable_shared_from_this<Element>(),
      id(other.id),
      design(other.design),
      anchorX(other.anchorX),
      anchorY(other.anchorY),
      color(other.color),
      alpha(other.alpha),
      cornerRadius(other.cornerRadius),
      visible(other.visible),
      gate(other.gate),
      kind_(other.kind_),
      name_(other.name_),
      rect_(other.rect_) {}

namespace {
// One axis: where the element starts and how long it is in a parent resized by `grow`.
void Place(Anchor anchor, float start, float length, float grow, float& outStart, float& outLength) {
  outStart = start;
  outLength = length;
  switch (anchor) {
    case Anchor::Start: break;
    case Anchor::Center: outStart = start + grow * 0.5f; break;
    case Anchor::End: outStart = start + grow; break;
    case Anchor::Stretch: outLength = std::max(0.0f, length + grow); break;
  }
}
}  // namespace

void Element::Layout(glm::vec2 parentSize, glm::vec2 designParentSize) {
  // A parent designed 100 wide and now 140 gives a grow of 40: an element at 10 and 20 long moves
  // to 30 with Center or 50 with End, while Stretch leaves it at 10 and makes it 60 long.
  const glm::vec2 grow = parentSize - designParentSize;
  Place(anchorX, design.x, design.width, grow.x, rect_.x, rect_.width);
  Place(anchorY, design.y, design.height, grow.y, rect_.y, rect_.height);
}

bool Element::shown() const {
  if (!visible) return false;
  if (!gate) return true;
  const Controller* c = parent_ ? parent_->GetController(gate->controller) : nullptr;
  // A gated element without a parent, or whose controller is not there, stays hidden.
  if (!c) return false;
  return std::find(gate->pages.begin(), gate->pages.end(), c->selectedIndex()) != gate->pages.end();
}

bool Element::shownInTree() const {
  for (const Element* e = this; e; e = e->parent_)
    if (!e->shown()) return false;
  return true;
}

}  // namespace platform::uikit
