#pragma once
// Translated strings of the UI: (component id, element id) → text. Components made from a package
// take the texts the table holds for their elements.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace platform::uikit {

class TranslationTable {
 public:
  // A later text for the same pair replaces the earlier one.
  void Set(std::string componentId, std::string elementId, std::string text);
  const std::string* Find(std::string_view componentId, std::string_view elementId) const;
  size_t size() const;
  bool empty() const { return size() == 0; }
  void Clear() { strings_.clear(); }

 private:
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> strings_;
};

}  // namespace platform::uikit
