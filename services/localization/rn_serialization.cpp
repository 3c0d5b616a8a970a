/*
 * Parses a JSON object with two lists of texts and joins them by position into a map. FromJson()
 * checks size, syntax and both lists before OnAfterDeserialize() builds `target`, so a caller gets
 * a complete object or none.
 */
#include "services/localization/rn_serialization.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace services {

void RnSerialization::OnAfterDeserialize() {
  // Three keys with two values give n = 2, and the third key is left out.
  const size_t n = std::min(keys.size(), values.size());
  target.clear();
  target.reserve(n);
  // Assignment overwrites: keys a, b, a with values 1, 2, 3 leave a = 3 and b = 2.
  for (size_t i = 0; i < n; ++i) target[keys[i]] = values[i];
}

namespace {
bool Strings(const nlohmann::json& doc, const char* key, std::vector<std::string>& out, std::string* error) {
  auto it = doc.find(key);
  if (it == doc.end() || !it->is_array()) {
    if (error) *error = std::string("\"") + key + "\" is not a list";
    return false;
  }
  out.reserve(it->size());
  for (const auto& v : *it) {
    if (!v.is_string()) {
      if (error) *error = std::string("\"") + key + "\" holds something that is not a text";
      return false;
    }
    out.push_back(v.get<std::string>());
  }
  return true;
}
}  // namespace

std::optional<RnSerialization> RnSerialization::FromJson(std::string_view text, std::string* error) {
  if (text.size() > kMaxBytes) {
    if (error) *error = "larger than " + std::to_string(kMaxBytes) + " bytes";
    return std::nullopt;
  }
  // The final `false` turns exceptions off, so malformed text comes back as a discarded value.
  const nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    if (error) *error = "not a JSON object";
    return std::nullopt;
  }
  RnSerialization out;
  // "keys" is read first, so its fault is the one reported when both lists are bad.
  if (!Strings(doc, "keys", out.keys, error) || !Strings(doc, "values", out.values, error)) return std::nullopt;
  out.OnAfterDeserialize();
  return out;
}

}  // namespace services
