#pragma once
// What a publication changes in play without a new install, read each time a match or shop scene
// is built, so that a publication takes effect at the next scene after it arrives:
// - the tuning (tuning.json of the content folder, published as the asset "tuning") with the
//   module's experiment over it; without either the built-in tuning plays. A key refused by the
//   schema is skipped with one log line (once per text).
// - the characters (characters.json, the asset "characters"), after the packaged ones. A bought
//   character is kept in the store ("Character " + its index) at the purchase, so it stays the
//   player's when a later publication drops it; the others take the free places after the packaged
//   characters in publication order. Their outfits are found as "Player_" + index like the
//   packaged ones.
// Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <map>

#include "game/tuning/published_character.h"
#include "game/tuning/tuning.h"
#include "game/tuning/tuning_schema.h"

namespace engine {
class BuiltinAssets;
class PlayerPrefs;
}  // namespace engine

namespace game {

class LiveContent {
 public:
  // The text of a published asset by name; none when none is mapped.
  using AssetText = std::function<std::optional<std::string>(const std::string& assetName)>;

  static constexpr const char* kTuningAsset = "tuning";
  static constexpr const char* kCharactersAsset = "characters";
  // The store key a bought live character is kept under.
  static std::string KeptKey(int index) { return "Character " + std::to_string(index); }

  // The process's live content; ResetForTests gives a fresh one.
  static LiveContent& Inst();
  static void ResetForTests();

  void SetPublished(AssetText source);
  // The module's experiment, applied over the published tuning; none ends it.
  void SetOverride(std::optional<std::string> tuningText);
  const std::optional<std::string>& override() const { return override_; }

  // The tuning for a scene built now.
  const Tuning& Current();
  // The keys the current tuning took from the published file and the override, and those refused.
  const std::vector<std::string>& appliedKeys() const { return applied_; }
  const std::vector<TuningSchema::Problem>& refusedKeys() const { return refused_; }

  // Places the published and the kept characters and gives their outfits to `assets`.
  void RefreshCharacters(engine::BuiltinAssets& assets, const engine::PlayerPrefs& prefs);
  // The live characters placed by the last refresh, by index.
  const std::map<int, PublishedCharacter>& characters() const { return characters_; }
  // Keeps a bought live character in the store (inside the purchase's transaction); nothing for a
  // packaged one.
  void KeepBought(engine::PlayerPrefs& prefs, int index) const;

 private:
  AssetText published_;
  std::optional<std::string> override_;
  // The inputs the cached tuning was made from.
  std::optional<std::string> madeFromPublished_, madeFromOverride_;
  bool made_ = false;
  Tuning tuning_;
  std::vector<std::string> applied_;
  std::vector<TuningSchema::Problem> refused_;
  std::map<int, PublishedCharacter> characters_;
  std::optional<std::string> charactersMadeFrom_;
};

}  // namespace game
