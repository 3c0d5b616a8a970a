/*
 * Keeps the selected index inside the page list: the constructor falls back to page 0 for a bad
 * index, SetSelectedIndex refuses one. Without pages the index stays 0 and selectedPage guards
 * against reading past the list.
 */
#include "platform/uikit/controller.h"

#include "engine/core/console.h"

namespace platform::uikit {

Controller::Controller(std::string name, std::vector<std::string> pages, int selected)
    : name_(std::move(name)), pages_(std::move(pages)) {
  if (selected >= 0 && selected < pageCount()) selected_ = selected;
}

bool Controller::SetSelectedIndex(int index) {
  if (index < 0 || index >= pageCount()) {
    engine::Console::Error("uikit: controller '" + name_ + "' has no page " + std::to_string(index));
    return false;
  }
  selected_ = index;
  return true;
}

std::string Controller::selectedPage() const {
  return selected_ < pageCount() ? pages_[static_cast<size_t>(selected_)] : std::string();
}

}  // namespace platform::uikit
