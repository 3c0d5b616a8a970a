#pragma once
// A playable character delivered with the live content: a stable id, the name the shop shows and
// its outfit (the same fields as a built-in outfit file; its bracket portrait is filmed from it).

#include <string>

#include <nlohmann/json.hpp>

namespace game {

struct PublishedCharacter {
  std::string id;
  std::string name;
  nlohmann::json outfit = nlohmann::json::object();
};

}  // namespace game
