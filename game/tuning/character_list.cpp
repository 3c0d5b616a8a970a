/*
 * Turns the text of characters.json into checked characters, and single characters into stored
 * records and back. Parse and FromRecord both go through Read, so a stored record must meet the
 * same field rules as a published entry. Parse adds the rules that concern the whole list, unique
 * ids and the maximum count, and reports each refused entry by its position.
 */
#include "game/tuning/character_list.h"

#include <set>

#include "game/tuning/outfit_fields.h"

namespace game {

using nlohmann::json;

namespace {

// The ranges are spelled out so that the result does not depend on the locale, and a byte outside
// ASCII is refused.
bool PlainId(const std::string& id) {
  if (id.empty() || id.size() > 32) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
  return true;
}

// One entry, or none with `why`.
std::optional<PublishedCharacter> Read(const json& entry, std::string& why) {
  if (!entry.is_object()) {
    why = "must be an object {\"id\", \"name\", \"outfit\"}";
    return std::nullopt;
  }
  for (const auto& [key, value] : entry.items())
    if (key != "id" && key != "name" && key != "outfit") {
      why = "unknown key \"" + key + "\"";
      return std::nullopt;
    }
  PublishedCharacter c;
  const auto id = entry.find("id"), name = entry.find("name"), outfit = entry.find("outfit");
  if (id == entry.end() || !id->is_string() || !PlainId(id->get<std::string>())) {
    why = "\"id\" must be 1 to 32 letters, digits, '_' or '-'";
    return std::nullopt;
  }
  c.id = id->get<std::string>();
  if (name == entry.end() || !name->is_string() || name->get<std::string>().empty() || name->get<std::string>().size() > 40) {
    why = "\"name\" must be a text of 1 to 40 bytes";
    return std::nullopt;
  }
  c.name = name->get<std::string>();
  // A missing outfit is tested first because the end iterator must not be dereferenced. Otherwise
  // Check has already filled in `why`.
  if (outfit == entry.end() || !OutfitFields::Check(*outfit, why)) {
    if (outfit == entry.end()) why = "\"outfit\" is missing";
    return std::nullopt;
  }
  c.outfit = *outfit;
  return c;
}

}  // namespace

std::vector<PublishedCharacter> CharacterList::Parse(std::string_view text, std::vector<std::string>& problems) {
  std::vector<PublishedCharacter> out;
  // With exceptions turned off, malformed text yields a discarded value, which the test below
  // reports.
  const json doc = json::parse(text, nullptr, false);
  const auto list = doc.is_object() ? doc.find("characters") : doc.end();
  if (doc.is_discarded() || !doc.is_object() || doc.size() != 1 || list == doc.end() || !list->is_array()) {
    problems.push_back("characters.json must be {\"characters\": [ … ]}");
    return out;
  }
  std::set<std::string> ids;
  for (size_t i = 0; i < list->size(); ++i) {
    std::string why;
    std::optional<PublishedCharacter> c = Read((*list)[i], why);
    const std::string where = "characters[" + std::to_string(i) + "]";
    // Only entries that read well claim an id, so a faulty entry does not block a later one with
    // the same id. The first user of an id keeps it.
    if (c && !ids.insert(c->id).second) why = "the id \"" + c->id + "\" is used twice";
    else if (c && out.size() >= kMaxCharacters) why = "more than " + std::to_string(kMaxCharacters) + " characters";
    else if (c) {
      out.push_back(std::move(*c));
      continue;
    }
    problems.push_back(where + ": " + why);
  }
  return out;
}

std::string CharacterList::Record(const PublishedCharacter& c) {
  // dump throws on text that is not valid UTF-8; strings that came through the JSON parser are
  // valid.
  return json{{"id", c.id}, {"name", c.name}, {"outfit", c.outfit}}.dump();
}

std::optional<PublishedCharacter> CharacterList::FromRecord(std::string_view text) {
  const json entry = json::parse(text, nullptr, false);
  std::string why;
  return entry.is_discarded() ? std::nullopt : Read(entry, why);
}

}  // namespace game
