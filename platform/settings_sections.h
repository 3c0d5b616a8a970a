#pragma once
// The sections of the settings file, each declared by the reader that reads it, so that the file's
// loader knows no layer above this one. A section no reader of the running program declared is a
// misspelling or a stray file, and the loader refuses it.
//
// A reader declares its sections once, at namespace scope beside the code that reads them:
//   const bool kSectionsDeclared = platform::SettingsSections::Declare({"ads", "adNetwork"});
// Declarations happen during static initialisation, before main; lookups after it.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class SettingsSections {
 public:
  SettingsSections() = delete;

  // Declares the named sections (declaring one twice is harmless); always true.
  static bool Declare(std::initializer_list<std::string_view> names);
  static bool Known(std::string_view name);
  // The declared sections, in the order they were declared.
  static const std::vector<std::string>& Names();
};

}  // namespace platform
