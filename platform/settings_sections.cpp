#include "platform/settings_sections.h"

#include <algorithm>

namespace platform {

namespace {
// Built on first use, so that a declaration made while another file's statics are initialised
// finds it ready.
std::vector<std::string>& Declared() {
  static std::vector<std::string> names;
  return names;
}
}  // namespace

bool SettingsSections::Declare(std::initializer_list<std::string_view> names) {
  for (std::string_view name : names)
    if (!Known(name)) Declared().emplace_back(name);
  return true;
}

bool SettingsSections::Known(std::string_view name) {
  const auto& names = Declared();
  return std::find(names.begin(), names.end(), name) != names.end();
}

const std::vector<std::string>& SettingsSections::Names() { return Declared(); }

}  // namespace platform
