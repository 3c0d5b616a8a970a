#pragma once
// A plain shape: a (rounded) rectangle, an ellipse or a polygon, filled with its colour, or with a
// vertical gradient from `color` at the top to `colorBottom` at the bottom when that is set.

#include <optional>
#include <vector>

#include "platform/uikit/element.h"

namespace platform::uikit {

enum class GraphShape { Rect, Ellipse, Polygon };

class Graph : public Element {
 public:
  explicit Graph(std::string name) : Element(ElementKind::Graph, std::move(name)) {}
  std::shared_ptr<Element> Clone() const override { return std::shared_ptr<Element>(new Graph(*this)); }

  GraphShape shape = GraphShape::Rect;
  std::optional<glm::vec4> colorBottom;
  // Polygon corners as fractions of the rectangle (0 … 1 across and down).
  std::vector<glm::vec2> points;
  glm::vec4 lineColor{0.0f};
  float lineWidth = 0.0f;

 private:
  Graph(const Graph&) = default;
};

}  // namespace platform::uikit
