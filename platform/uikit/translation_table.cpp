/*
 * Keeps texts in a two-level map, component id first and element id second, so a lookup can stop
 * at an unknown component.
 */
#include "platform/uikit/translation_table.h"

namespace platform::uikit {

void TranslationTable::Set(std::string componentId, std::string elementId, std::string text) {
  strings_[std::move(componentId)][std::move(elementId)] = std::move(text);
}

// The pointer leads into the table: Clear leaves it dangling.
const std::string* TranslationTable::Find(std::string_view componentId, std::string_view elementId) const {
  auto c = strings_.find(componentId);
  if (c == strings_.end()) return nullptr;
  auto e = c->second.find(elementId);
  return e == c->second.end() ? nullptr : &e->second;
}

size_t TranslationTable::size() const {
  size_t n = 0;
  for (const auto& [id, elements] : strings_) n += elements.size();
  return n;
}

}  // namespace platform::uikit
