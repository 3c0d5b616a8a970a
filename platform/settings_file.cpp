/*
 * Loads a JSON settings file in stages, from size-limited read through nesting check and parse to
 * section check, and stores the result only once every stage has passed. A failed load therefore
 * leaves an empty object behind, with the reason in error. The remaining functions look up a
 * section, reject unknown keys and shorten values for display.
 */
#include "platform/settings_file.h"

#include <algorithm>
#include <cctype>

#include "engine/core/regular_file.h"
#include "platform/settings_sections.h"

namespace platform {

namespace {
constexpr size_t kExcerptChars = 40;

// Sizes are compared first so that std::equal cannot run past b. The casts matter because tolower
// is undefined for negative char values.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Deepest nesting of arrays and objects in the text, counted before parsing so that no deep value
// ever reaches a recursive reader or printer.
int Depth(std::string_view text) {
  // Brackets inside strings do not count: {"a":[1,"[["]} gives 2.
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

bool SettingsFile::Load(const std::filesystem::path& file, std::string& error) {
  file_ = file;
  root_ = nlohmann::json::object();
  exists_ = false;
  std::string text, fault;
  const auto read = engine::RegularFile::Read(file, kMaxBytes, text, fault);
  // A missing file is a success with no sections; exists_ stays false to tell it from an empty
  // one.
  if (read == engine::RegularFile::Result::Missing) return true;
  exists_ = true;
  if (read == engine::RegularFile::Result::Refused) {
    error = file.string() + ": " + fault;
    return false;
  }
  if (Depth(text) > kMaxDepth) {
    error = file.string() + ": values nest deeper than " + std::to_string(kMaxDepth) + " levels";
    return false;
  }
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    error = file.string() + ": not valid JSON";
    return false;
  }
  if (!parsed.is_object()) {
    error = file.string() + ": the settings must be a JSON object of sections";
    return false;
  }
  for (const auto& [name, section] : parsed.items()) {
    if (!SettingsSections::Known(name)) {
      error = file.string() + ": unknown section \"" + name + "\"";
      // The hint covers names that differ only in case; the section is refused all the same.
      for (std::string_view known : SettingsSections::Names())
        if (SameIgnoringCase(known, name)) error += " (did you mean \"" + std::string(known) + "\"?)";
      return false;
    }
    if (!section.is_object()) {
      error = file.string() + ": section \"" + name + "\" must be a JSON object";
      return false;
    }
  }
  root_ = std::move(parsed);
  return true;
}

// The pointer refers into root_, so the next Load invalidates it.
const nlohmann::json* SettingsFile::Section(std::string_view name) const {
  auto it = root_.find(name);
  return it != root_.end() && it->is_object() ? &*it : nullptr;
}

std::string SettingsFile::Excerpt(const nlohmann::json& value) {
  // Loaded values nest at most kMaxDepth levels, so printing one is bounded.
  std::string text = value.dump();
  if (text.size() > kExcerptChars) {
    // If a three-byte character fills bytes 39 to 41, byte 40 is a continuation byte, so cut steps
    // back to 39 and the character is left out whole.
    size_t cut = kExcerptChars;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
    text = text.substr(0, cut) + "…";
  }
  return text;
}

// Matching is exact, including case, and stops at the first unknown key; an empty section passes.
bool SettingsFile::OnlyKnownKeys(const nlohmann::json& section, std::string_view sectionName,
                                 std::initializer_list<const char*> known, std::string& error) {
  for (const auto& item : section.items()) {
    const std::string& key = item.key();
    if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; })) {
      error = "unknown setting " + std::string(sectionName) + "." + key;
      return false;
    }
  }
  return true;
}

}  // namespace platform
