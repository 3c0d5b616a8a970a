#pragma once
// A page state controller of a component: a named list of pages, one of them selected. Elements
// gated on it show on the pages they name.

#include <string>
#include <vector>

namespace platform::uikit {

class Controller {
 public:
  Controller(std::string name, std::vector<std::string> pages, int selected = 0);

  const std::string& name() const { return name_; }
  const std::vector<std::string>& pages() const { return pages_; }
  int pageCount() const { return static_cast<int>(pages_.size()); }

  int selectedIndex() const { return selected_; }
  // An index outside the pages is refused (logged); the selection stays.
  bool SetSelectedIndex(int index);
  // The selected page's name; empty for a controller without pages.
  std::string selectedPage() const;

 private:
  std::string name_;
  std::vector<std::string> pages_;
  int selected_ = 0;
};

}  // namespace platform::uikit
