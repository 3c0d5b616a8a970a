// Tuning and characters as content: the schema that both the game and zeph-publish read with, and
// what the scenes built after a publication show and pay.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "engine/core/console.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "game/actors/opponent.h"
#include "game/actors/player.h"
#include "game/ambience/encouraging_text.h"
#include "game/live/live_content.h"
#include "game/match/game_manager.h"
#include "game/progress/character_roster.h"
#include "game/progress/player_shop.h"
#include "game/shared/prefs_keys.h"
#include "game/scenes/game_scenes.h"
#include "game/shared/scene_names.h"
#include "game/tuning/character_list.h"
#include "game/tuning/tuning_schema.h"

namespace {

using game::LiveContent;
using game::Tuning;
using game::TuningSchema;

// Each document carries a single fault, so exactly one refusal is expected, naming the faulty key
// as its section and name joined by a dot. When the section itself has the wrong type, as in
// "match": 3, the section alone is named.
TEST(TuningSchema, EveryBadKeyIsRefusedByNameAndChangesNothing) {
  struct Case {
    const char* document;
    const char* key;  // the key named in the refusal
  };
  const Case cases[] = {
      {R"({"match": {"opponentSpeedd": 4}})", "match.opponentSpeedd"},
      {R"({"mach": {"opponentSpeed": 4}})", "mach.opponentSpeed"},
      {R"({"match": {"opponentSpeed": "fast"}})", "match.opponentSpeed"},
      {R"({"match": {"opponentSpeed": 0}})", "match.opponentSpeed"},
      {R"({"match": {"powerupChance": 2.5}})", "match.powerupChance"},
      {R"({"match": {"playerServeOnly": 1}})", "match.playerServeOnly"},
      {R"({"shop": {"characterPrice": -1}})", "shop.characterPrice"},
      {R"({"opponent": {"walkBackTenths": 11}})", "opponent.walkBackTenths"},
      {R"({"match": {"praise": []}})", "match.praise"},
      {R"({"match": {"praise": [{"texts": ["a"], "min": 0.5}, {"texts": ["b"], "min": 0.2}]}})", "match.praise"},
      {R"({"match": {"praise": [{"texts": [""], "min": 0}]}})", "match.praise"},
      {R"({"match": {"colorSchemes": [{"floor": [1, 1], "background": [0, 0, 0], "court": [0, 0, 0]}]}})",
       "match.colorSchemes"},
      {R"({"match": {"powerbarSpeedMin": 5}})", "match.powerbarSpeedMin"},  // above the built-in max 3
      {R"({"match": 3})", "match"},
      {R"([1, 2])", ""},
  };
  for (const Case& c : cases) {
    // A new Tuning for each case, so that a value written by one case cannot show up in the next.
    Tuning t;
    const TuningSchema::Result r = TuningSchema::Apply(c.document, t);
    // An ASSERT, because the next line reads refused[0], which must not be touched when the list
    // is empty.
    ASSERT_EQ(r.refused.size(), 1u) << c.document;
    EXPECT_EQ(r.refused[0].key, c.key) << c.document;
    EXPECT_TRUE(r.applied.empty()) << c.document;
    // Checks the target itself and not only the report: a key could be left out of applied and
    // still have been written.
    EXPECT_TRUE(TuningSchema::Differences(t, Tuning{}).empty()) << c.document;
  }
  Tuning t;
  // Text that does not parse is reported through the same list as a bad key, as one refusal, so a
  // caller needs no separate path for it.
  EXPECT_EQ(TuningSchema::Apply("not json", t).refused.size(), 1u);
}

TEST(TuningSchema, AGoodDocumentChangesWhatItNamesAndNothingElse) {
  Tuning t;
  const auto r = TuningSchema::Apply(R"({
    "match": {"opponentSpeed": 5.5, "powerupChance": 2, "playerServeOnly": true,
              "praise": [{"texts": ["Fine"], "min": 0}, {"texts": ["Top!"], "color": [1, 0, 0], "min": 0.9}]},
    "shop": {"characterPrice": 12},
    "rewards": {"bonusTargetDiamonds": 2},
    "opponent": {"reach": 1.2, "walkBackTenths": 3}})",
                                     t);
  // The message reads refused[0] only when the check fails, which is when the list has an entry.
  EXPECT_TRUE(r.refused.empty()) << r.refused[0].Text();
  // One entry per key and not per value: four under match, one each under shop and rewards, two
  // under opponent. The praise list counts once, however many steps it holds.
  EXPECT_EQ(r.applied.size(), 8u);
  EXPECT_FLOAT_EQ(t.match.opponentSpeed, 5.5f);
  EXPECT_EQ(t.match.powerupChance, 2);
  EXPECT_TRUE(t.match.playerServeOnly);
  ASSERT_EQ(t.match.praise.size(), 2u);
  EXPECT_EQ(t.match.praise[1].texts[0], "Top!");
  // The document gives the color as three numbers; the alpha is filled in as 1.
  EXPECT_FLOAT_EQ(t.match.praise[1].color.a, 1.0f);
  EXPECT_EQ(t.shop.characterPrice, 12);
  EXPECT_EQ(t.shop.availableMark, 12);  // the mark follows a tuned price
  EXPECT_EQ(t.rewards.bonusTargetDiamonds, 2);
  EXPECT_EQ(t.opponent.walkBackTenths, 3);
  // Left out: the built-in values.
  const Tuning defaults;
  EXPECT_EQ(t.match.playerSpeed, defaults.match.playerSpeed);
  EXPECT_EQ(t.opponent.standReactionMin, defaults.opponent.standReactionMin);
  // The same eight keys. The availableMark that followed the price to 12 adds no ninth entry.
  EXPECT_EQ(TuningSchema::Differences(t, defaults).size(), 8u);
  // The values read back as they were written.
  EXPECT_EQ(TuningSchema::Value(t, "match.opponentSpeed"), 5.5);
  // A key the document left out can be read too. This fixes the built-in player speed at 7.5, so a
  // change of that default has to be made here as well.
  EXPECT_EQ(TuningSchema::Value(t, "match.playerSpeed"), 7.5);
}

TEST(TuningSchema, APairSetOutOfOrderKeepsItsEarlierValues) {
  Tuning t;
  const auto r = TuningSchema::Apply(R"({"opponent": {"standReactionMin": 0.9, "turnReactionMin": 0.3}})", t);
  ASSERT_EQ(r.refused.size(), 1u);
  EXPECT_EQ(r.refused[0].key, "opponent.standReactionMin");
  EXPECT_EQ(r.applied, std::vector<std::string>{"opponent.turnReactionMin"});
  EXPECT_FLOAT_EQ(t.opponent.standReactionMin, Tuning{}.opponent.standReactionMin);
  EXPECT_FLOAT_EQ(t.opponent.turnReactionMin, 0.3f);
}

// One sound entry is followed by six that each break a different rule: a repeated id, an id with
// path characters, a color that is not in hex form, a type number with a fraction, an unknown
// outfit key and an empty name.
TEST(CharacterList, FaultyEntriesAreNamedAndTheOthersKept) {
  std::vector<std::string> problems;
  const auto list = game::CharacterList::Parse(R"({"characters": [
      {"id": "nia", "name": "Nia", "outfit": {"shirt": "#22aa55", "hairType": 1}},
      {"id": "nia", "name": "Twin", "outfit": {}},
      {"id": "../x", "name": "Path", "outfit": {}},
      {"id": "bo", "name": "Bo", "outfit": {"shirt": "green"}},
      {"id": "cy", "name": "Cy", "outfit": {"hatType": 2.5}},
      {"id": "di", "name": "Di", "outfit": {"cape": "#ffffff"}},
      {"id": "ed", "name": "", "outfit": {}}]})",
                                               problems);
  ASSERT_EQ(list.size(), 1u);
  // Of two entries with the same id the first is kept and the later one becomes the problem.
  EXPECT_EQ(list[0].id, "nia");
  ASSERT_EQ(problems.size(), 6u);
  // Entries are counted from zero, so characters[1] is "Twin", the second one in the list.
  EXPECT_NE(problems[0].find("characters[1]"), std::string::npos) << problems[0];
  // Problems come in document order: Twin, Path, Bo, then Cy with its hatType at index 3.
  EXPECT_NE(problems[3].find("hatType"), std::string::npos) << problems[3];
  // A character written out as a record and read again must come back whole. FromRecord can return
  // nothing, hence the ASSERT before the name is read.
  const auto back = game::CharacterList::FromRecord(game::CharacterList::Record(list[0]));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "Nia");
}

// Scenes built by the game's own builders, with a publication given to the live content.
class LiveScenes : public ::testing::Test {
 protected:
  // LiveContent is shared by the whole process, so it is reset before each test as well as after
  // it. The function looks into the map whenever it is called, which lets a test change the
  // publication between two loads. It captures this fixture and so must not be called once the
  // test is over.
  void SetUp() override {
    LiveContent::ResetForTests();
    LiveContent::Inst().SetPublished([this](const std::string& name) -> std::optional<std::string> {
      auto it = published.find(name);
      if (it == published.end()) return std::nullopt;
      return it->second;
    });
    game::GameScenes::Register(eng);
  }
  void TearDown() override { LiveContent::ResetForTests(); }
  // Loads a scene and runs one frame, so that the objects have started before a test reads them.
  // The result belongs to that scene and is null when it has no such object; after another Load,
  // use the new pointer.
  template <class T>
  T* Load(std::string_view scene) {
    // An EXPECT, since an ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(eng.LoadSceneNow(scene));
    eng.RunFrame(1.0 / 60.0);
    return eng.scene().FindObjectOfType<T>();
  }

  std::map<std::string, std::string> published;
  // Declared after the map, so it is destroyed first and the map outlives it.
  engine::Engine eng;
};

TEST_F(LiveScenes, ThePublishedTuningIsWhatTheNextMatchPlaysAndShows) {
  auto* gm = Load<game::GameManager>(game::SceneNames::Game);
  ASSERT_TRUE(gm);
  EXPECT_EQ(gm->characterAvailableAt, 20);  // the built-in mark
  published["tuning"] = R"({"match": {"opponentSpeed": 5.0, "praise": [{"texts": ["Bravo"], "min": 0}]},
                            "shop": {"characterPrice": 7}, "opponent": {"reach": 1.1},
                            "rewards": {"barShotDiamonds": 3, "bonusTargetDiamonds": 2}})";
  // The scene already built keeps its values; the next one takes the publication.
  EXPECT_EQ(gm->characterAvailableAt, 20);
  gm = Load<game::GameManager>(game::SceneNames::Game);
  ASSERT_TRUE(gm);
  // The document names only the price; the mark follows it.
  EXPECT_EQ(gm->characterAvailableAt, 7);
  EXPECT_EQ(gm->bonusTargetDiamonds, 2);
  EXPECT_FLOAT_EQ(gm->opponent->speed, 5.0f);
  EXPECT_FLOAT_EQ(gm->opponent->rules.reach, 1.1f);
  EXPECT_EQ(gm->player->barShotDiamonds, 3);
  auto* praise = eng.scene().FindObjectOfType<game::EncouragingText>();
  ASSERT_TRUE(praise);
  // A published praise list replaces the built-in one and is not added to it, so one step is left.
  ASSERT_EQ(praise->states.size(), 1u);
  EXPECT_EQ(praise->states[0].texts[0], "Bravo");

  // The badge shows from the tuned price.
  eng.prefs().SetInt(game::PrefsKeys::Diamonds, 7);
  // Loaded again after the diamonds were stored, as the badge is judged for a new scene. Seven
  // diamonds meet the tuned mark of 7 but would fall short of the built-in 20.
  gm = Load<game::GameManager>(game::SceneNames::Game);
  EXPECT_TRUE(gm->characterAvailableIcon->activeSelf());

  auto* shop = Load<game::PlayerShop>(game::SceneNames::PlayerShop);
  ASSERT_TRUE(shop);
  EXPECT_EQ(shop->costs, 7);
  ASSERT_TRUE(shop->unlockButton);
  EXPECT_EQ(shop->unlockButton->GetComponent<engine::Button>()->label, "Unlock · 7 diamonds");
}

TEST_F(LiveScenes, AFaultyKeyIsSkippedWithOneLogLineAndTheRestPlays) {
  std::vector<std::string> lines;
  auto previous = engine::Console::SetSink([&](engine::LogChannel, std::string_view line) { lines.emplace_back(line); });
  published["tuning"] = R"({"match": {"opponentSpeed": -2, "playerSpeed": 9}})";
  auto* gm = Load<game::GameManager>(game::SceneNames::Game);
  gm = Load<game::GameManager>(game::SceneNames::Game);  // the same text again: no second line
  // Put back before the first ASSERT: an early return would leave the console with a sink that
  // refers to the destroyed lines.
  engine::Console::SetSink(previous);
  ASSERT_TRUE(gm);
  EXPECT_FLOAT_EQ(gm->opponent->speed, Tuning{}.match.opponentSpeed);
  EXPECT_FLOAT_EQ(gm->player->speed, 9.0f);
  int mentions = 0;
  // Counts lines and not occurrences, so a line that names the key twice still counts once.
  for (const auto& l : lines) mentions += l.find("match.opponentSpeed") != std::string::npos ? 1 : 0;
  EXPECT_EQ(mentions, 1);
}

// The override is laid over the publication key by key: opponentSpeed comes from it while
// playerSpeed keeps the published 9. Clearing it with nullopt brings the published 5.0 back at the
// next load.
TEST_F(LiveScenes, TheModulesExperimentGoesOverThePublicationAndEnds) {
  published["tuning"] = R"({"match": {"opponentSpeed": 5.0, "playerSpeed": 9}})";
  LiveContent::Inst().SetOverride(R"({"match": {"opponentSpeed": 2.0}})");
  auto* gm = Load<game::GameManager>(game::SceneNames::Game);
  EXPECT_FLOAT_EQ(gm->opponent->speed, 2.0f);
  EXPECT_FLOAT_EQ(gm->player->speed, 9.0f);
  LiveContent::Inst().SetOverride(std::nullopt);
  gm = Load<game::GameManager>(game::SceneNames::Game);
  EXPECT_FLOAT_EQ(gm->opponent->speed, 5.0f);
}

TEST_F(LiveScenes, PublishedCharactersFollowThePackagedOnesAndABoughtOneStays) {
  // Taken before anything is published, as the base for the indexes below: "nia" gets index
  // packaged and "bo" packaged + 1.
  const int packaged = game::CharacterRoster::Count(eng.assets());
  published["characters"] = R"({"characters": [
      {"id": "nia", "name": "Nia", "outfit": {"shirt": "#22aa55"}},
      {"id": "bo", "name": "Bo", "outfit": {"shirt": "#3355ff"}}]})";
  published["tuning"] = R"({"shop": {"characterPrice": 5}})";
  auto* shop = Load<game::PlayerShop>(game::SceneNames::PlayerShop);
  ASSERT_TRUE(shop);
  EXPECT_EQ(shop->mannequinCount(), packaged + 2);
  EXPECT_EQ(shop->names[static_cast<size_t>(packaged + 1)], "Bo");
  // Buy "Bo", the last of the row.
  eng.prefs().SetInt(game::PrefsKeys::Diamonds, 5);
  while (shop->current() != packaged + 1) shop->ChangeCharacter(true);
  // Unlock buys the character the row stands on, so the loop has to reach it first. The price of 5
  // uses up all the diamonds, and the index is stored as the player's choice.
  shop->Unlock();
  EXPECT_EQ(eng.prefs().GetInt(game::PrefsKeys::Diamonds), 0);
  EXPECT_EQ(eng.prefs().GetInt(game::PrefsKeys::Player), packaged + 1);

  // A later publication drops both: the bought one stays where it was, the other is gone.
  published.erase("characters");
  shop = Load<game::PlayerShop>(game::SceneNames::PlayerShop);
  ASSERT_TRUE(shop);
  EXPECT_EQ(shop->mannequinCount(), packaged + 1);
  // An index and not a place in the row. The row now has packaged + 1 characters, yet "bo" keeps
  // index packaged + 1, because the stored choice refers to it; index packaged is vacant.
  EXPECT_EQ(shop->current(), packaged + 1);
  // Indexes can have gaps, so code that walks the roster has to use this list and not count from
  // zero to Count.
  EXPECT_EQ(game::CharacterRoster::Indexes(eng.assets()).back(), packaged + 1);
  EXPECT_EQ(game::CharacterRoster::FirstLocked(eng.assets(), eng.prefs()), 4);
  // The match dresses the player in it.
  auto* gm = Load<game::GameManager>(game::SceneNames::Game);
  ASSERT_TRUE(gm);
  EXPECT_TRUE(eng.assets().Exists(game::CharacterRoster::OutfitAsset(packaged + 1)));

  // Published again with a new look, it is the same character, still the player's.
  published["characters"] = R"({"characters": [{"id": "cy", "name": "Cy", "outfit": {}},
                                               {"id": "bo", "name": "Bo II", "outfit": {"shirt": "#000000"}}]})";
  shop = Load<game::PlayerShop>(game::SceneNames::PlayerShop);
  EXPECT_EQ(shop->mannequinCount(), packaged + 2);
  // The id ties the new entry to the bought character: name and look change, the index does not.
  // "cy" gets the index "nia" had.
  EXPECT_EQ(shop->names[static_cast<size_t>(packaged + 1)], "Bo II");
  EXPECT_EQ(shop->names[static_cast<size_t>(packaged)], "Cy");
}

}  // namespace
