// Outfits: the built-in assets, and how ModifyOutfit dresses the shared character model.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/console.h"
#include "engine/scene/engine.h"
#include "game/actors/opponent.h"
#include "game/actors/player.h"
#include "game/progress/modify_outfit.h"
#include "game/progress/outfit.h"
#include "game/scenes/character_model.h"
#include "game/scenes/game_scenes.h"
#include "game/scenes/scene_kit.h"
#include "game/shared/prefs_keys.h"
#include "game/shared/scene_names.h"
#include "tests/support/temp_dir.h"

namespace {

using game::CharacterModel;
using game::ModifyOutfit;
using game::Outfit;

// The index is not checked. For the character's body the tests below use slot 0 for pants, 1 for
// shirt, 2 for skin and 3 for shoes.
engine::Color SlotColor(engine::MeshRenderer& r, size_t i) { return r.sharedMaterials()[i]->color; }

TEST(OutfitAssets, TheSeriesExistWithoutGapsAndEveryLookIsDistinct) {
  engine::Engine eng;
  const auto& assets = eng.assets();
  // A number past the series, a negative number and a name that climbs out of the folder must each
  // give null, even though the last one leads back to an outfit that exists.
  EXPECT_EQ(Outfit::Load(assets, "Outfit_99999"), nullptr);
  EXPECT_EQ(Outfit::Load(assets, "Player_-1"), nullptr);
  EXPECT_EQ(Outfit::Load(assets, "../outfits/Player_0"), nullptr);
  for (const auto& [series, count] : {std::pair<std::string, int>{"Player_", 8}, {"Outfit_", 40}}) {
    // The key of a look: shirt, pants and hair colours, hat and hair type, and the two flags.
    // Outfits that differ only in skin, shoes, racket or hat material count as the same look.
    std::set<std::tuple<std::string, std::string, std::string, int, int, bool, bool>> looks;
    for (int n = 0; n < count; ++n) {
      const auto o = Outfit::Load(assets, series + std::to_string(n));
      ASSERT_NE(o, nullptr) << series << n;
      for (const auto& m : {o->skin, o->hatMat, o->shirt, o->pants, o->shoes, o->racket, o->hair})
        ASSERT_NE(m, nullptr) << series << n;
      // Only the upper bound is checked, because -1 is a valid type and shows no hat or hair.
      EXPECT_LT(o->hatType, CharacterModel::kHats);
      EXPECT_LT(o->hairType, CharacterModel::kHairStyles);
      // Gives the decimal text of red, green and blue, not hexadecimal. It serves only as a key
      // for comparing, and alpha is left out.
      auto hex = [](const engine::MaterialRef& m) {
        return std::to_string(m->color.r) + std::to_string(m->color.g) + std::to_string(m->color.b);
      };
      looks.emplace(hex(o->shirt), hex(o->pants), hex(o->hair), o->hatType, o->hairType, o->female, o->glasses);
    }
    // A set drops duplicates, so a size below count means at least two outfits share a look.
    EXPECT_EQ(looks.size(), static_cast<size_t>(count)) << series << ": two looks are the same";
  }
}

TEST(OutfitAssets, AnUnreadableAssetGivesNone) {
  testsupport::TempDir root;
  std::filesystem::create_directories(root.path() / "builtin" / "outfits");
  // Three kinds of damage: text cut off in the middle, a string where a number belongs, and a
  // colour word in place of a hexadecimal value. Each stream is a temporary that closes at the end
  // of its statement, so the text is on disk before anything is loaded.
  std::ofstream(root.path() / "builtin" / "outfits" / "Outfit_0.json") << "{ \"hatType\": 2, ";
  std::ofstream(root.path() / "builtin" / "outfits" / "Outfit_1.json") << R"({"hatType": "cap", "shirt": "#ff0000"})";
  std::ofstream(root.path() / "builtin" / "outfits" / "Outfit_2.json") << R"({"hairType": 1, "shirt": "red"})";
  const engine::BuiltinAssets assets(root.path());
  EXPECT_EQ(Outfit::Load(assets, "Outfit_0"), nullptr);
  EXPECT_EQ(Outfit::Load(assets, "Outfit_1"), nullptr);
  // A colour that cannot be read leaves that material out; the rest of the outfit applies.
  const auto o = Outfit::Load(assets, "Outfit_2");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->hairType, 1);
  EXPECT_EQ(o->shirt, nullptr);
}

// A text read before is not parsed again, yet every load is as the first: fresh material assets,
// its own error lines under the name it was asked by, and a changed file read as it now stands.
TEST(OutfitAssets, EveryLoadGivesFreshMaterialsAndItsOwnErrorLines) {
  // Both roots hold a file of the same name with different contents, so a text remembered by file
  // name alone would give the second root the first one's outfit.
  testsupport::TempDir first, second;
  for (const auto* root : {&first, &second}) std::filesystem::create_directories(root->path() / "builtin" / "outfits");
  std::ofstream(first.path() / "builtin" / "outfits" / "Outfit_0.json") << R"({"hairType": 1, "shirt": "red", "skin": "#102030"})";
  std::ofstream(second.path() / "builtin" / "outfits" / "Outfit_0.json") << R"({"hairType": 2, "skin": "#405060"})";
  std::vector<std::string> errors;
  // The sink captures errors by reference, so it must not stay installed after this test returns.
  auto previous = engine::Console::SetSink([&](engine::LogChannel c, std::string_view line) {
    if (c == engine::LogChannel::Error) errors.emplace_back(line);
  });
  const engine::BuiltinAssets assets(first.path());
  const auto a = Outfit::Load(assets, "Outfit_0");
  // Reaches the same file as the line above under another spelling. The material names and error
  // lines must carry the spelling that was asked for.
  const auto b = Outfit::Load(assets, "Outfit_0.json");
  // The assets object is a temporary that is gone after this statement, while the outfit is still
  // read further down.
  const auto other = Outfit::Load(engine::BuiltinAssets(second.path()), "Outfit_0");
  // The old sink goes back before the first ASSERT, since a failing one returns from the test at
  // once.
  engine::Console::SetSink(std::move(previous));
  ASSERT_TRUE(a && b && other);
  ASSERT_TRUE(a->skin && b->skin);
  // Compares pointers, while the next line compares values: equal colours held in separate
  // materials.
  EXPECT_NE(a->skin, b->skin) << "each load has material assets of its own";
  EXPECT_EQ(a->skin->color, b->skin->color);
  EXPECT_EQ(a->skin->name, "Outfit_0 skin");
  EXPECT_EQ(b->skin->name, "Outfit_0.json skin");
  EXPECT_EQ(a->shirt, nullptr);
  EXPECT_EQ(a->hairType, 1);
  // One line each for the two loads of the first root, so the remembered text still reports its
  // bad shirt the second time. The second root's file has no shirt at all, and a key left out is
  // no error.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("Outfit Outfit_0: shirt is not a colour"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("Outfit Outfit_0.json: shirt is not a colour"), std::string::npos) << errors[1];
  EXPECT_EQ(other->hairType, 2);
  ASSERT_TRUE(other->skin);
  EXPECT_NE(other->skin->color, a->skin->color);
}

// Numbers that do not fit, colours that are not hexadecimal, a pipe in place of a file: refused with
// an error line, never read as something else.
TEST(OutfitAssets, OutOfRangeNumbersAndMalformedColoursAreRefused) {
  testsupport::TempDir root;
  const auto dir = root.path() / "builtin" / "outfits";
  std::filesystem::create_directories(dir);
  // The large numbers are picked for what narrowing would make of them: 4294967297 is 2^32 + 1 and
  // would become 1 in 32 bits, and 18446744073709551615 is 2^64 - 1 and would become -1, both of
  // them accepted values. The bad colours all have the seven characters of #rrggbb, so a length
  // check alone would let them pass, and pairs such as "-1" or "+f" are ones that a lenient number
  // parser accepts.
  struct Case {
    const char* text;
    bool loads;          // false: no outfit at all
    // Matched as a part of the line, so a case may give only the start of the message.
    const char* error;   // what the error line says
  } cases[] = {
      {R"({"hatType": 1e300})", false, "hatType must be a whole number from -1 to 1000"},
      {R"({"hatType": 4294967297})", false, "hatType must be a whole number"},
      {R"({"hairType": 18446744073709551615})", false, "hairType must be a whole number"},
      {R"({"hairType": -2})", false, "hairType must be a whole number"},
      {R"({"glasses": 1})", false, "glasses must be true or false"},
      {R"({"hatType": 2, "shirt": "#-1-1-1"})", true, "shirt is not a colour"},
      {R"({"hatType": 2, "pants": "# f+f-0"})", true, "pants is not a colour"},
      {R"({"hatType": 2, "hair": "#0x1234"})", true, "hair is not a colour"},
  };
  std::vector<std::string> errors;
  auto previous = engine::Console::SetSink([&](engine::LogChannel c, std::string_view line) {
    if (c == engine::LogChannel::Error) errors.emplace_back(line);
  });
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string name = "Outfit_" + std::to_string(n++);
    std::ofstream(dir / (name + ".json")) << c.text;
    // Emptied for each case, so that the count of one below belongs to this file alone.
    errors.clear();
    const engine::BuiltinAssets assets(root.path());
    const auto o = Outfit::Load(assets, name);
    EXPECT_EQ(o != nullptr, c.loads);
    if (o) {
      // A bad colour costs only its own material; the hat type from the same text must still
      // arrive.
      EXPECT_EQ(o->hatType, 2);
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(name), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
  }
  // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
  // does here. The file type therefore has to be checked before opening, or this test would hang
  // instead of failing.
  ASSERT_EQ(mkfifo((dir / "Player_0.json").c_str(), 0600), 0);
  errors.clear();
  const engine::BuiltinAssets assets(root.path());
  EXPECT_EQ(Outfit::Load(assets, "Player_0"), nullptr) << "and it returns at once";
  engine::Console::SetSink(std::move(previous));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("is not a regular file"), std::string::npos) << errors[0];
}

// Two models in one scene; the first dressed by the tests.
class Dressing : public ::testing::Test {
 protected:
  // Both models are built with dontUpdateOnAwake set; the tests then dress them by calling
  // Initialize or SetOutfit themselves.
  void SetUp() override {
    game::SceneKit kit(eng.scene());
    a = CharacterModel::Build(kit, "A", nullptr, {0, 0, 0}, 0.0f, {.dontUpdateOnAwake = true});
    b = CharacterModel::Build(kit, "B", nullptr, {2, 0, 0}, 0.0f, {.dontUpdateOnAwake = true});
  }
  // Copies Outfit_0 by value, so the changed flag and hat type stay in this object. Its materials
  // are still shared with the loaded outfit, as only the pointers to them are copied.
  std::shared_ptr<Outfit> Custom(bool female, int hat) {
    auto o = std::make_shared<Outfit>(*Outfit::Load(eng.assets(), "Outfit_0"));
    o->female = female;
    o->hatType = hat;
    return o;
  }
  // The position in the scene, not relative to the head. The index must lie within hats.
  engine::Vec3 HatPos(const CharacterModel& m, int i) { return m.outfit->hats[static_cast<size_t>(i)]->transform().position(); }

  // Declared before the models, so it is destroyed after them.
  engine::Engine eng;
  CharacterModel a, b;
};

TEST_F(Dressing, RunTimeMaterialsArePerModelCopies) {
  // Taken from the second model before the first is dressed, to show later that the two don't
  // share a shirt material.
  const engine::Color before = SlotColor(*b.outfit->character, 1);
  a.outfit->Initialize(3);
  // Loaded separately, so the expected colours come from material objects that the model never
  // held.
  const auto look = Outfit::Load(eng.assets(), "Outfit_3");
  auto& body = *a.outfit->character;
  EXPECT_EQ(SlotColor(body, 0), look->pants->color);
  EXPECT_EQ(SlotColor(body, 1), look->shirt->color);
  EXPECT_EQ(SlotColor(body, 2), look->skin->color);
  EXPECT_EQ(SlotColor(body, 3), look->shoes->color);
  EXPECT_EQ(a.outfit->racket->sharedMaterial()->color, look->racket->color);
  // The model holds copies: not the outfit's assets, and not the other model's materials.
  EXPECT_NE(body.sharedMaterials()[1], a.outfit->outfit->shirt);
  // Painting the model's shirt black must reach neither the outfit asset nor the other model.
  body.sharedMaterials()[1]->color = {0, 0, 0, 1};
  EXPECT_EQ(a.outfit->outfit->shirt->color, look->shirt->color);
  EXPECT_EQ(SlotColor(*b.outfit->character, 1), before);
  // Dressing the second in the same outfit leaves the first as it is.
  b.outfit->outfit = a.outfit->outfit;
  // If both models shared one run-time copy, this call would put the outfit's colour back over the
  // black.
  b.outfit->SetOutfit(false);
  EXPECT_EQ(SlotColor(body, 1), (engine::Color{0, 0, 0, 1}));
}

TEST_F(Dressing, EditorFormSwapsTheSharedAssets) {
  a.outfit->outfit = Custom(false, 0);
  // The argument selects the form: true puts the outfit's own materials on the renderers, false
  // gives the model copies. Recolouring a material after the true form would therefore change the
  // asset itself.
  a.outfit->SetOutfit(true);
  EXPECT_EQ(a.outfit->character->sharedMaterials()[1], a.outfit->outfit->shirt);
  EXPECT_EQ(a.outfit->hatRenderers[0]->sharedMaterial(), a.outfit->outfit->hatMat);
  EXPECT_FALSE(a.outfit->character->hasInstanceMaterials());
}

TEST_F(Dressing, FemaleHatShiftsForwardAtRunTimeOnlyAndAddsUp) {
  // Position and direction are read before any dressing, since the run-time form moves the hat.
  const engine::Vec3 start = HatPos(a, 1);
  const engine::Vec3 forward = a.outfit->hats[1]->transform().forward();
  a.outfit->outfit = Custom(true, 1);
  a.outfit->SetOutfit(true);
  EXPECT_EQ(HatPos(a, 1), start);
  a.outfit->SetOutfit(false);
  // The shift is applied to wherever the hat is now, not to a stored rest position, so two calls
  // move it twice as far. Dressing a female model again at run time moves her hat each time.
  a.outfit->SetOutfit(false);
  const engine::Vec3 moved = HatPos(a, 1) - start;
  EXPECT_NEAR(glm::dot(moved, forward), 2 * ModifyOutfit::kFemaleHatShift, 1e-5f);
  // The length equals the distance along forward, so the hat has not moved sideways or up.
  EXPECT_NEAR(glm::length(moved), 2 * ModifyOutfit::kFemaleHatShift, 1e-5f);
  EXPECT_TRUE(a.outfit->skirt->activeSelf());
}

TEST_F(Dressing, HatAndHairIndicesOutsideTheListsShowNone) {
  // The values just below and just above the valid range, which runs from 0 to kHats - 1.
  for (int hat : {-1, CharacterModel::kHats}) {
    SCOPED_TRACE(hat);
    // Shows a hat first, so that the checks below prove it gets hidden and was not merely off from
    // the start.
    a.outfit->outfit = Custom(false, 0);
    a.outfit->SetOutfit(false);
    ASSERT_TRUE(a.outfit->hats[0]->activeSelf());
    auto o = Custom(false, hat);
    o->hairType = CharacterModel::kHairStyles;
    a.outfit->outfit = o;
    a.outfit->SetOutfit(false);
    for (auto& h : a.outfit->hats) EXPECT_FALSE(h->activeSelf());
    for (auto& h : a.outfit->hair) EXPECT_FALSE(h->activeSelf());
  }
}

TEST_F(Dressing, AMissingOutfitLeavesTheLookAsItWas) {
  a.outfit->Initialize(2);
  const engine::Color shirt = SlotColor(*a.outfit->character, 1);
  const bool glasses = a.outfit->glasses->activeSelf();
  // No outfit has this number. The outfit pointer becomes null, but colours and glasses stay as
  // Initialize(2) left them, so the model is never half undressed.
  a.outfit->Initialize(199999);
  EXPECT_EQ(a.outfit->outfit, nullptr);
  EXPECT_EQ(SlotColor(*a.outfit->character, 1), shirt);
  EXPECT_EQ(a.outfit->glasses->activeSelf(), glasses);
}

TEST(MatchOutfits, PlayerWearsTheSelectedCharacterAndTheOpponentTheMatchNumber) {
  engine::Engine eng;
  // The keys must be set before the scene is loaded. No frame is run afterwards, so both
  // characters have to be dressed by the load itself.
  eng.prefs().SetInt(game::PrefsKeys::Player, 2);
  eng.prefs().SetInt(game::PrefsKeys::Match, 7);
  game::GameScenes::Register(eng);
  ASSERT_TRUE(eng.LoadSceneNow(game::SceneNames::Game));
  auto* player = eng.scene().FindObjectOfType<game::Player>();
  auto* opponent = eng.scene().FindObjectOfType<game::Opponent>();
  ASSERT_TRUE(player && opponent);
  auto* mine = player->gameObject().GetComponent<ModifyOutfit>();
  auto* theirs = opponent->gameObject().GetComponent<ModifyOutfit>();
  ASSERT_TRUE(mine && theirs);
  // Player 2 selects "Player_2" and Match 7 selects "Outfit_7": two series, each numbered by its
  // own key.
  EXPECT_EQ(SlotColor(*mine->character, 1), Outfit::Load(eng.assets(), "Player_2")->shirt->color);
  EXPECT_EQ(SlotColor(*theirs->character, 1), Outfit::Load(eng.assets(), "Outfit_7")->shirt->color);
}

}  // namespace
