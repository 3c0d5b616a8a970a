#pragma once
// A picture given by address ("ui://package/picture" or a built-in resource). A front end that
// cannot show the address fills the rectangle with the loader's colours instead (a vertical
// gradient when `colorBottom` is set), so a page still reads without its art.

#include <optional>
#include <string>

#include "platform/uikit/element.h"

namespace platform::uikit {

class ImageLoader : public Element {
 public:
  explicit ImageLoader(std::string name) : Element(ElementKind::ImageLoader, std::move(name)) {}
  std::shared_ptr<Element> Clone() const override { return std::shared_ptr<Element>(new ImageLoader(*this)); }

  std::string url;
  std::optional<glm::vec4> colorBottom;

 private:
  ImageLoader(const ImageLoader&) = default;
};

}  // namespace platform::uikit
