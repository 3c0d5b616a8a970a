/*
 * Rebuilds two things from published text on demand: the tuning, cached until one of its source
 * texts changes, and the map of live characters, made anew at each refresh. Tuning starts from the
 * built-in values, then takes the published text, then the override. Characters come from the
 * player's store first and the publication second, and their outfits are handed to the assets at
 * the end.
 */
#include "game/live/live_content.h"

#include <algorithm>
#include <memory>

#include "engine/assets/builtin_assets.h"
#include "engine/core/console.h"
#include "engine/store/player_prefs.h"
#include "game/progress/character_roster.h"
#include "game/shared/prefs_keys.h"
#include "game/tuning/character_list.h"

namespace game {

namespace {
std::unique_ptr<LiveContent>& Slot() {
  static std::unique_ptr<LiveContent> slot = std::make_unique<LiveContent>();
  return slot;
}
}  // namespace

LiveContent& LiveContent::Inst() { return *Slot(); }

void LiveContent::ResetForTests() { Slot() = std::make_unique<LiveContent>(); }

void LiveContent::SetPublished(AssetText source) {
  published_ = std::move(source);
  // Forces a rebuild even when the new source returns the same text as the old one.
  made_ = false;
}

void LiveContent::SetOverride(std::optional<std::string> tuningText) { override_ = std::move(tuningText); }

const Tuning& LiveContent::Current() {
  std::optional<std::string> published = published_ ? published_(kTuningAsset) : std::nullopt;
  if (made_ && published == madeFromPublished_ && override_ == madeFromOverride_) return tuning_;
  // Starting from the defaults lets a key dropped by a newer text fall back to its built-in value.
  tuning_ = Tuning{};
  applied_.clear();
  refused_.clear();
  auto apply = [&](const std::optional<std::string>& text, const char* from) {
    if (!text) return;
    TuningSchema::Result r = TuningSchema::Apply(*text, tuning_);
    for (const TuningSchema::Problem& p : r.refused) {
      engine::Console::Log(std::string("tuning (") + from + "): " + p.Text() + "; skipped");
      refused_.push_back(p);
    }
    for (std::string& key : r.applied)
      if (std::find(applied_.begin(), applied_.end(), key) == applied_.end()) applied_.push_back(std::move(key));
  };
  // The later text wins: a key set in both ends with the module's value and is listed once in
  // applied_.
  apply(published, "published");
  apply(override_, "module");
  madeFromPublished_ = std::move(published);
  madeFromOverride_ = override_;
  made_ = true;
  return tuning_;
}

void LiveContent::RefreshCharacters(engine::BuiltinAssets& assets, const engine::PlayerPrefs& prefs) {
  std::optional<std::string> text = published_ ? published_(kCharactersAsset) : std::nullopt;
  // The old indices are known only from characters_, so their outfits are withdrawn before the map
  // is cleared.
  for (const auto& [index, c] : characters_) assets.SetLive(CharacterRoster::OutfitAsset(index), std::nullopt);
  characters_.clear();
  const int packaged = CharacterRoster::Count(assets);
  // Kept ones first, at their own places.
  for (int n = packaged; n < packaged + CharacterRoster::kMaxLivePlaces; ++n) {
    if (!CharacterRoster::Available(prefs, n)) continue;
    if (auto kept = CharacterList::FromRecord(prefs.GetString(KeptKey(n)))) characters_[n] = std::move(*kept);
  }
  std::vector<std::string> problems;
  std::vector<PublishedCharacter> published = text ? CharacterList::Parse(*text, problems) : std::vector<PublishedCharacter>{};
  // Parsing runs at every refresh, but problems are logged only when the text differs from the
  // last one.
  if (text != charactersMadeFrom_)
    for (const std::string& p : problems) engine::Console::Log("characters (published): " + p + "; skipped");
  charactersMadeFrom_ = std::move(text);
  int next = packaged;
  for (PublishedCharacter& c : published) {
    bool kept = false;
    for (auto& [index, k] : characters_)
      if (k.id == c.id) {
        k = c;  // the publication's look of a character the player owns
        kept = true;
      }
    // A free place is neither filled nor owned. With 5 packaged characters and 6 owned, two new
    // ones go to 5 and 7.
    if (kept) continue;
    while (characters_.count(next) || CharacterRoster::Available(prefs, next)) ++next;
    if (next >= packaged + CharacterRoster::kMaxLivePlaces) break;
    characters_[next++] = std::move(c);
  }
  for (const auto& [index, c] : characters_) assets.SetLive(CharacterRoster::OutfitAsset(index), c.outfit.dump());
}

// Finds the character in the map of the last refresh; an index not in it writes nothing.
void LiveContent::KeepBought(engine::PlayerPrefs& prefs, int index) const {
  const auto it = characters_.find(index);
  if (it != characters_.end()) prefs.SetString(KeptKey(index), CharacterList::Record(it->second));
}

}  // namespace game
