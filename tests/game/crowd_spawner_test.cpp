// The crowd: seating by tournament progress, the order of each spectator's random draws, and the
// reactions that reach every spectator.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/random.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "game/ambience/visitor.h"
#include "game/ambience/visitor_spawner.h"
#include "game/match/ball.h"
#include "game/match/game_manager.h"
#include "game/scenes/game_scenes.h"
#include "game/shared/prefs_keys.h"
#include "game/shared/scene_names.h"

namespace {

using engine::GameObject;
using engine::MaterialRef;
using engine::Vec3;
using game::Visitor;
using game::VisitorSpawner;

// Seats a crowd in a small hand-built scene and compares it with what the seed and the tournament
// match demand. Build makes a fresh engine, fills the spawner's fields and runs one frame, in
// which the seats are filled; the tests then read the spectators through Seated and through the
// spawner's anims list, which run in the same order. Since the engine's generator starts from a
// given seed, a test can replay the draws on a generator of its own. The last test loads the real
// match scene instead and drives points through the game manager.
constexpr double kFrame = 1.0 / 60.0;

std::vector<MaterialRef> Mats(const char* name, int n) {
  std::vector<MaterialRef> out;
  for (int i = 0; i < n; ++i) out.push_back(engine::MakeMaterial(name, {0.1f * i, 0, 0, 1}));
  return out;
}

// A spectator template as the scene needs it: body renderer with `slots` slots, eyes, hat.
engine::PrefabRef Spectator(int slots, MaterialRef base) {
  // The builder runs when a spectator is made, after this function has returned, so it captures by
  // value. Body and hat start with the same base material, which shows later what the spawner
  // replaced.
  return engine::MakePrefab("Spectator", [slots, base](engine::Scene& s) {
    GameObject* go = s.CreateObject("Spectator");
    auto* v = go->AddComponent<Visitor>();
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->SetSharedMaterials(std::vector<MaterialRef>(static_cast<size_t>(slots), base));
    v->rend = r;
    v->anim = go->AddComponent<engine::Animator>();
    GameObject* eyes = s.CreateObject("Eyes", &go->transform());
    v->eyes = eyes->AddComponent<engine::Animator>();
    GameObject* hat = s.CreateObject("Hat", &go->transform());
    hat->AddComponent<engine::MeshRenderer>()->SetSharedMaterials({base});
    v->hat = hat;
    return go;
  });
}

struct Stand {
  int tournamentMatch = 0;
  int rows = 2;
  int numRow = 5;
  uint64_t seed = 1;
  int slots = 4;
  bool materials = true;
};

class CrowdTest : public ::testing::Test {
 protected:
  void Build(const Stand& st) {
    engine::EngineOptions o;
    o.seed = st.seed;
    // Replaces the engine of an earlier Build, and with it the objects that root, crowd and the
    // pointers from Seated referred to.
    eng = std::make_unique<engine::Engine>(o);
    // Stored before the spawner is created, because its density is fixed at that point.
    eng->prefs().SetInt(game::PrefsKeys::TournamentMatchNumber, st.tournamentMatch);
    engine::Scene& scene = eng->scene();
    scene.BeginBuild();
    root = scene.CreateObject("Visitors");
    // With the parent at z -5, a seat set in local instead of world space would land 5 units off
    // and fail the place check.
    root->transform().SetPosition({0.0f, 0.0f, -5.0f});
    crowd = root->AddComponent<VisitorSpawner>();
    crowd->visitor = Spectator(st.slots, base);
    crowd->numRow = st.numRow;
    crowd->space = 1.5f;
    crowd->randomPos = 0.2f;
    crowd->rotation = {0.0f, 30.0f, 0.0f};
    crowd->kidSize = 0.5f;
    crowd->kidOffset = 0.4f;
    if (st.materials) {
      crowd->pants = pants;
      crowd->shirts = shirts;
      crowd->skinTones = skins;
      crowd->shoes = shoes;
      crowd->hats = hats;
    }
    for (int r = 0; r < st.rows; ++r) {
      GameObject* anchor = scene.CreateObject("Row");
      anchor->transform().SetPosition({10.0f, 1.0f + r, -20.0f - r});
      crowd->rows.push_back(anchor);
    }
    scene.EndBuild();
    eng->RunFrame(kFrame);  // scene start: the crowd is seated
  }

  std::vector<GameObject*> Seated() const {
    std::vector<GameObject*> out;
    for (engine::Transform* t : root->transform().children()) out.push_back(&t->gameObject());
    return out;
  }

  MaterialRef base = engine::MakeMaterial("Base", {1, 1, 1, 1});
  std::vector<MaterialRef> pants = Mats("Pants", 3), shirts = Mats("Shirt", 4), skins = Mats("Skin", 2),
                           shoes = Mats("Shoes", 5), hats = Mats("Hat", 3);
  std::unique_ptr<engine::Engine> eng;
  GameObject* root = nullptr;
  VisitorSpawner* crowd = nullptr;
};

TEST_F(CrowdTest, DensityFollowsTheMatchOfTheTournament) {
  struct Case {
    int match;
    // A seat stays empty with one chance in 2 * match + 2, so match 1 gives 4 and three seats in
    // four are filled.
    double filled;
  } cases[] = {{0, 1.0 / 2.0}, {1, 3.0 / 4.0}, {2, 5.0 / 6.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.match);
    int seats = 0, filled = 0;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
      Build({.tournamentMatch = c.match, .rows = 4, .numRow = 60, .seed = seed});
      EXPECT_EQ(crowd->visitorChance(), 2 * c.match + 2);
      seats += 60 + 59 + 60 + 59;
      filled += static_cast<int>(Seated().size());
    }
    // 2856 seats: three standard deviations are under 0.03.
    EXPECT_NEAR(static_cast<double>(filled) / seats, c.filled, 0.03);
  }
}

TEST_F(CrowdTest, DensityIsFixedWhenTheSpawnerIsCreated) {
  Build({.tournamentMatch = 2, .rows = 0});
  eng->prefs().SetInt(game::PrefsKeys::TournamentMatchNumber, 0);
  eng->RunFrame(kFrame);
  // This is 2 * 2 + 2 from the number stored at creation; reading the preference again would give
  // 2.
  EXPECT_EQ(crowd->visitorChance(), 6);
  // A stored number at the integer limit neither overflows nor empties the stands.
  Build({.tournamentMatch = INT_MAX, .rows = 0});
  // Doubling this number would overflow int, so the chance is held at the limit.
  EXPECT_EQ(crowd->visitorChance(), INT_MAX);
}

TEST_F(CrowdTest, OddRowsHoldOneSeatLess) {
  struct Case {
    int numRow;
    std::vector<int> perRow;
  } cases[] = {{5, {5, 4, 5, 4}}, {1, {1, 0, 1, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numRow);
    // At the limit of the stored number a seat stays empty with one chance in 2^31.
    Build({.tournamentMatch = INT_MAX, .rows = 4, .numRow = c.numRow});
    std::vector<int> perRow(4, 0);
    // Rows lie one unit apart in z from -20, and the added half turns truncation into rounding: z
    // -22 gives 2.5 and so row 2. The modulo keeps the index inside perRow.
    for (GameObject* s : Seated()) ++perRow[static_cast<size_t>(-20.0f - s->transform().position().z + 0.5f) % 4];
    EXPECT_EQ(perRow, c.perRow);
  }
}

// The spawner's draws, replayed on a generator with the same seed, must give every spectator its
// exact place, size, body type, speeds, clothes and hat.
TEST_F(CrowdTest, EachSpectatorsDrawsComeInSeatingOrder) {
  const uint64_t seed = 42;
  Build({.tournamentMatch = 0, .rows = 3, .numRow = 8, .seed = seed});
  const std::vector<GameObject*> seated = Seated();
  ASSERT_EQ(seated.size(), crowd->anims().size());

  // The replay holds as long as nothing else draws from the engine's generator before the seating,
  // and as long as the draws below stay in the spawner's order.
  engine::Random r(seed);
  size_t k = 0;
  int kids = 0;
  for (int row = 0; row < 3; ++row) {
    const Vec3 anchor{10.0f, 1.0f + row, -20.0f - row};
    for (int i = 0; i < 8 - row % 2; ++i) {
      // An empty seat costs this one draw and no more. The upper bound of an integer range is
      // excluded, so the result is 0 or 1.
      if (r.Range(0, 2) == 0) continue;
      SCOPED_TRACE(testing::Message() << "row " << row << " seat " << i);
      const bool kid = r.Range(0, 2) == 0;
      const float x = anchor.x - i * 1.5f + r.Range(-0.2f, 0.2f);
      const int type = r.Range(0, 5);
      const float bodySpeed = r.Range(0.75f, 1.2f);
      const float eyeSpeed = r.Range(0.85f, 1.15f);
      // A braced list is evaluated from left to right, so the draws come as pants, shirts, skins,
      // shoes; the arguments of a function call would have no such guaranteed order.
      const MaterialRef slots[4] = {pants[r.Range(0, 3)], shirts[r.Range(0, 4)], skins[r.Range(0, 2)],
                                    shoes[r.Range(0, 5)]};
      const MaterialRef hat = hats[r.Range(0, 3)];
      // Drawn after the hat material, so a spectator without a hat uses up both draws as well.
      const bool hatShown = r.Range(0, 3) == 0;

      ASSERT_LT(k, seated.size());
      GameObject* s = seated[k];
      Visitor* v = s->GetComponent<Visitor>();
      EXPECT_EQ(crowd->anims()[k].get(), v->anim.get());
      const Vec3 p = s->transform().position();
      EXPECT_FLOAT_EQ(p.x, x);
      EXPECT_FLOAT_EQ(p.y, anchor.y + (kid ? 0.4f : 0.0f));
      EXPECT_FLOAT_EQ(p.z, anchor.z);
      EXPECT_NEAR(s->transform().eulerAngles().y, 30.0f, 1e-3f);
      EXPECT_FLOAT_EQ(s->transform().lossyScale().x, kid ? 0.5f : 1.0f);
      EXPECT_EQ(v->anim->GetInteger("Type"), type);
      EXPECT_FLOAT_EQ(v->anim->speed, bodySpeed);
      EXPECT_FLOAT_EQ(v->eyes->speed, eyeSpeed);
      const auto& m = v->rend->sharedMaterials();
      ASSERT_EQ(m.size(), 4u);
      for (size_t slot = 0; slot < 4; ++slot) EXPECT_EQ(m[slot], slots[slot]) << "slot " << slot;
      ASSERT_EQ(static_cast<bool>(v->hat), hatShown);
      if (hatShown) {
        EXPECT_EQ(v->hat->GetComponent<engine::MeshRenderer>()->sharedMaterial(), hat);
      }
      kids += kid;
      ++k;
    }
  }
  EXPECT_EQ(k, seated.size());
  EXPECT_GT(kids, 0);

  // The reactions continue on the same generator: one blend per spectator, in seating order.
  crowd->Cheer();
  crowd->Disbelief();
  // Both reactions have run already, so the generator gave all the cheering draws first and then
  // all the sad ones; the two loops cannot be merged.
  for (const auto& a : crowd->anims()) {
    EXPECT_FLOAT_EQ(a->GetFloat("CheeringType"), r.Range(0, 3) * 0.5f);
  }
  for (const auto& a : crowd->anims()) {
    EXPECT_FLOAT_EQ(a->GetFloat("SadType"), r.Range(0, 3) * 0.5f);
  }
}

TEST_F(CrowdTest, ReactionsReachEverySpectatorWithEachBlend) {
  Build({.tournamentMatch = 2, .rows = 4, .numRow = 20});
  // With more than 40 spectators it is very unlikely that one of the three blends is not drawn,
  // and the fixed seed keeps the outcome the same from run to run.
  ASSERT_GT(crowd->anims().size(), 40u);
  struct Case {
    void (*react)(VisitorSpawner&);
    const char* blend;
    const char* trigger;
    const char* other;
  } cases[] = {{[](VisitorSpawner& v) { v.Cheer(); }, "CheeringType", "Cheer", "Sad"},
               {[](VisitorSpawner& v) { v.Disbelief(); }, "SadType", "Sad", "Cheer"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trigger);
    c.react(*crowd);
    std::set<float> blends;
    for (const auto& a : crowd->anims()) {
      EXPECT_EQ(a->TriggerCount(c.trigger), 1);
      blends.insert(a->GetFloat(c.blend));
    }
    EXPECT_EQ(blends, (std::set<float>{0.0f, 0.5f, 1.0f}));
  }
  // A sum of two after both reactions shows that Disbelief did not fire Cheer a second time.
  for (const auto& a : crowd->anims()) EXPECT_EQ(a->TriggerCount("Cheer") + a->TriggerCount("Sad"), 2);
}

TEST_F(CrowdTest, MissingChoicesKeepTheTemplatesLook) {
  // No material lists and a body with two slots: the seats fill without faults, the body gets
  // the four slots the window draws as a figure.
  Build({.tournamentMatch = INT_MAX, .rows = 2, .numRow = 3, .slots = 2, .materials = false});
  ASSERT_EQ(Seated().size(), 5u);
  for (GameObject* s : Seated()) {
    auto* v = s->GetComponent<Visitor>();
    EXPECT_EQ(v->rend->sharedMaterials(), std::vector<MaterialRef>(4, base));
    if (v->hat) {
      EXPECT_EQ(v->hat->GetComponent<engine::MeshRenderer>()->sharedMaterial(), base);
    }
  }
}

// The real match scene: the stands are filled and every point reaches the whole crowd.
TEST(CrowdInMatch, EveryPointReachesTheWholeCrowd) {
  engine::Engine eng;
  eng.prefs().SetInt(game::PrefsKeys::TournamentMatchNumber, 1);
  game::GameScenes::Register(eng);
  ASSERT_TRUE(eng.LoadSceneNow(game::SceneNames::Game));
  eng.RunFrame(kFrame);
  auto* gm = eng.scene().FindObjectOfType<game::GameManager>();
  auto* crowd = eng.scene().FindObjectOfType<VisitorSpawner>();
  ASSERT_TRUE(gm && crowd);
  ASSERT_EQ(gm->visitors.get(), crowd);
  ASSERT_GT(crowd->anims().size(), 0u);
  EXPECT_EQ(gm->log().spectators, static_cast<int>(crowd->anims().size()));
  // Equal counts mean that no spectator in the scene is missing from the list that the reactions
  // go through.
  EXPECT_EQ(static_cast<size_t>(eng.scene().FindObjectsOfType<Visitor>(true).size()), crowd->anims().size());

  gm->Serve();
  gm->FireBall();  // a point for the player
  for (int i = 0; i < 200; ++i) eng.RunFrame(kFrame);
  // Marks the hit as the player's before the court is triggered, so that the point counts against
  // the player.
  gm->ballScript()->playerHit = true;
  gm->CourtTriggered(true);  // into the net: a point lost
  for (int i = 0; i < 200; ++i) eng.RunFrame(kFrame);
  for (const auto& a : crowd->anims()) {
    // The counts add up over both points, so one of each also shows that neither point set off the
    // other reaction.
    EXPECT_EQ(a->TriggerCount("Cheer"), 1);
    EXPECT_EQ(a->TriggerCount("Sad"), 1);
  }
}

}  // namespace
