/*
 * Gives the fixed word for an element kind, or "?" for a value outside the enum; the views point
 * at string literals and so stay valid.
 */
#include "platform/uikit/element_kind.h"

namespace platform::uikit {

std::string_view ElementKindName(ElementKind kind) {
  switch (kind) {
    case ElementKind::Graph: return "graph";
    case ElementKind::Text: return "text";
    case ElementKind::ImageLoader: return "loader";
    case ElementKind::ProgressBar: return "progress";
    case ElementKind::Button: return "button";
    case ElementKind::Component: return "component";
  }
  return "?";
}

}  // namespace platform::uikit
