#pragma once
// characters.json of a content folder: {"characters": [{"id", "name", "outfit"}, …]}, the
// characters a publication adds after the packaged ones, in shop order. Ids are plain names
// (letters, digits, '_' and '-', 1 to 32) and unique; names are 1 to 40 bytes; outfits follow
// OutfitFields strictly; at most kMaxCharacters. zeph-publish refuses a list with any fault; the
// game skips the faulty entries (each named in `problems`) and keeps the rest.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/tuning/published_character.h"

namespace game {

class CharacterList {
 public:
  static constexpr size_t kMaxCharacters = 64;

  static std::vector<PublishedCharacter> Parse(std::string_view text, std::vector<std::string>& problems);
  // The form a bought character is kept in, and read back (none when it does not read as one).
  static std::string Record(const PublishedCharacter& character);
  static std::optional<PublishedCharacter> FromRecord(std::string_view text);
};

}  // namespace game
