#pragma once

#include <optional>
#include <string_view>

namespace platform::uikit {

// What an element of a component is; the package file names them by these words.
enum class ElementKind {
  Graph,        // "graph": a plain shape (panel, stripe, dot), drawn in its colour
  Text,         // "text" and "template_text"
  ImageLoader,  // "loader": a picture by address, with a colour fill where there is none
  ProgressBar,  // "progress"
  Button,       // "button"
  Component,    // "component": a nested component of the same package
};

std::string_view ElementKindName(ElementKind kind);

}  // namespace platform::uikit
