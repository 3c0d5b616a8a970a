// Power-ups in the real match scene, and the random push of effect pieces.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/random.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/engine.h"
#include "game/actors/player.h"
#include "game/actors/powerup_ball.h"
#include "game/actors/powerup_ball_spawner.h"
#include "game/actors/random_force.h"
#include "game/match/ball.h"
#include "game/match/game_manager.h"
#include "game/scenes/game_scenes.h"
#include "game/shared/scene_names.h"

namespace {

using engine::Vec3;
using game::Ball;
using game::GameManager;
using game::PowerupBall;
using game::PowerupBallSpawner;

constexpr double kFrame = 1.0 / 60.0;

class PowerupTest : public ::testing::Test {
 protected:
  // An ASSERT here returns from Load alone and the caller carries on, which is why SetUp checks
  // spawner itself before using it.
  void Load(std::string_view scene = game::SceneNames::Game) {
    game::GameScenes::Register(*eng);
    ASSERT_TRUE(eng->LoadSceneNow(scene));
    eng->RunFrame(kFrame);
    gm = eng->scene().FindObjectOfType<GameManager>();
    spawner = eng->scene().FindObjectOfType<PowerupBallSpawner>();
    ASSERT_NE(gm, nullptr);
  }
  void SetUp() override {
    Load();
    ASSERT_NE(spawner, nullptr);
    // With chance at 1, RandomSpawn is expected to give a ball whenever none is present, so the
    // counts below don't depend on the random draw.
    spawner->chance = 1;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) eng->RunFrame(kFrame);
  }
  size_t Powerups() const { return eng->scene().FindObjectsOfType<PowerupBall>().size(); }
  Ball* NewBall() {
    gm->Serve();
    return gm->ballScript();
  }
  // The ball enters the power-up's trigger volume.
  void Cross(Ball* b) {
    // Calls the trigger handler directly with the ball's sphere collider, so no physics step or
    // flight is needed. A spawned power-up must exist, since spawner->ball() is dereferenced
    // unchecked.
    PowerupBall* pb = spawner->ball()->GetComponent<PowerupBall>();
    pb->OnTriggerEnter(*b->gameObject().GetComponent<engine::SphereCollider>());
  }

  // Owns the scene that gm and spawner point into. Replacing the engine leaves both pointers stale
  // until Load looks them up again.
  std::unique_ptr<engine::Engine> eng = std::make_unique<engine::Engine>();
  GameManager* gm = nullptr;
  PowerupBallSpawner* spawner = nullptr;
};

TEST_F(PowerupTest, ANewOneOnlyAfterTheLastIsGone) {
  spawner->RandomSpawn();
  ASSERT_NE(spawner->ball(), nullptr);
  const Vec3 at = spawner->ball()->transform().position();
  const Vec3 home = spawner->transform().position();
  // Only x is random, within range on either side of the spawner; y and z stay the spawner's own.
  EXPECT_LE(std::abs(at.x - home.x), spawner->range);
  EXPECT_FLOAT_EQ(at.y, home.y);
  EXPECT_FLOAT_EQ(at.z, home.z);
  Frames(1);
  EXPECT_EQ(spawner->ball()->GetComponent<PowerupBall>()->spawner(), spawner);
  EXPECT_EQ(spawner->ball()->GetComponent<PowerupBall>()->player(), gm->player.get());

  // The first ball is still there, so both calls must do nothing, even with chance at 1.
  spawner->RandomSpawn();
  spawner->RandomSpawn();
  Frames(1);
  EXPECT_EQ(Powerups(), 1u);

  Ball* b = NewBall();
  b->playerHit = true;
  Cross(b);
  spawner->RandomSpawn();  // still present until the end of the frame
  Frames(1);
  EXPECT_EQ(Powerups(), 0u);
  EXPECT_EQ(spawner->ball(), nullptr);
  spawner->RandomSpawn();
  Frames(1);
  EXPECT_EQ(Powerups(), 1u);
  // RandomSpawn ran five times in this test, but only the first and last calls found the place
  // empty, hence 2.
  EXPECT_EQ(gm->log().powerupsSpawned, 2);
  EXPECT_EQ(gm->log().powerupsCollected, 1);
}

TEST_F(PowerupTest, OnlyThePlayersShotsCollect) {
  // All four combinations of the two flags. The collected column equals playerHit in each row, so
  // killBall must make no difference.
  struct Case {
    bool playerHit, killBall, collected;
  } cases[] = {{false, false, false}, {true, false, true}, {true, true, true}, {false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "playerHit " << c.playerHit << " kill " << c.killBall);
    // A new engine per case keeps the log counts at 0 or 1. The spawner is new as well, so its
    // chance has to be set again after Load.
    eng = std::make_unique<engine::Engine>();
    Load();
    spawner->chance = 1;
    spawner->RandomSpawn();
    Frames(1);
    Ball* b = NewBall();
    Frames(1);
    // The last row expects onFire() to be false after this call, so Flames(false) alone must not
    // leave the ball burning; the third row expects the power-up to light it even so.
    if (c.killBall) b->Flames(false);
    b->playerHit = c.playerHit;
    // Taken just before the crossing, so that only a sound caused by the pickup is counted.
    const int fireSounds = gm->player->fireBallAudio->playCount();
    Cross(b);
    Frames(1);
    EXPECT_EQ(Powerups(), c.collected ? 0u : 1u);
    EXPECT_EQ(b->onFire(), c.collected);
    EXPECT_EQ(gm->player->fireBallAudio->playCount(), fireSounds + (c.collected ? 1 : 0));
    EXPECT_EQ(gm->log().powerupsCollected, c.collected ? 1 : 0);
  }
}

TEST_F(PowerupTest, AShotFlyingThroughItCatchesFire) {
  spawner->RandomSpawn();
  Frames(1);
  const Vec3 at = spawner->ball()->transform().position();
  Ball* b = NewBall();
  Frames(1);
  b->playerHit = true;
  b->rb->SetKinematic(false);
  // Starts 4 units away along z and closes at 20 units a second, so it arrives after about 0.2 s,
  // or 12 frames. The loop below allows 30.
  b->transform().SetPosition(at + Vec3(0.0f, 0.3f, 4.0f));
  b->rb->SetVelocity({0.0f, 2.0f, -20.0f});
  // Held as a Ref so that the check after the loop can tell whether the ball still exists before
  // onFire() is read.
  engine::Ref<Ball> ball = b;
  for (int i = 0; i < 30 && Powerups() > 0; ++i) Frames(1);
  ASSERT_TRUE(ball);
  EXPECT_TRUE(ball->onFire());
  EXPECT_EQ(Powerups(), 0u);
}

TEST_F(PowerupTest, EveryPointResetGivesTheSpawnerItsChance) {
  NewBall();
  for (int point = 0; point < 2; ++point) {
    gm->FireBall();
    // 260 frames are about 4.3 seconds, meant to cover the shot and the reset after it. Serve is
    // called only before the loop, so the second FireBall relies on what the first reset set up.
    Frames(260);
  }
  EXPECT_EQ(gm->log().powerupsSpawned, 1);  // the second reset found it still there
  EXPECT_EQ(Powerups(), 1u);
}

TEST(PowerupBonus, TheBonusRoundHasNone) {
  engine::Engine eng;
  game::GameScenes::Register(eng);
  ASSERT_TRUE(eng.LoadSceneNow(game::SceneNames::Bonus));
  eng.RunFrame(kFrame);
  auto* gm = eng.scene().FindObjectOfType<GameManager>();
  ASSERT_TRUE(gm && gm->bonus);
  EXPECT_EQ(eng.scene().FindObjectOfType<PowerupBallSpawner>(true), nullptr);
  gm->Serve();
  gm->FireBall();
  // As long as one point in the match scene's reset test, so a spawn at the reset would show up
  // here too.
  for (int i = 0; i < 260; ++i) eng.RunFrame(kFrame);
  EXPECT_TRUE(eng.scene().FindObjectsOfType<PowerupBall>(true).empty());
}

// One push, scaled once, along three independent draws; replayed on a generator with the seed.
TEST(RandomForceTest, PushesOnceWithTheScaledForce) {
  engine::EngineOptions o;
  o.seed = 9;
  engine::Engine eng(o);
  engine::GameObject* piece = eng.scene().CreateObject("Piece");
  piece->AddComponent<engine::BoxCollider>(Vec3(0.2f));
  auto* rb = piece->AddComponent<engine::RigidBody>(0.5f);
  // Without gravity the push is the only thing that changes the velocity, so it can be compared
  // exactly.
  rb->SetUseGravity(false);
  auto* rf = piece->AddComponent<game::RandomForce>();
  rf->force = 10.0f;

  engine::Random r(9);
  // The replay must draw in the component's order: the scale first, then x, y and z. The
  // declarators on the next line are evaluated left to right, which fixes that order.
  const float force = 10.0f * r.Range(0.7f, 1.4f);
  const float x = r.Range(-1.0f, 1.0f), y = r.Range(-1.0f, 1.0f), z = r.Range(-1.0f, 1.0f);
  // Force times step over mass: 0.02 / 0.5 is 0.04, so a scaled force of 10 along a full axis adds
  // 0.4 to the velocity.
  const Vec3 expected = Vec3(x, y, z) * force * 0.02f / 0.5f;  // one fixed step of a plain force

  for (int i = 0; i < 10; ++i) eng.RunFrame(kFrame);
  // The component writes the scaled value back into its force field, so a second scaling would
  // show here.
  EXPECT_FLOAT_EQ(rf->force, force);
  EXPECT_NEAR(glm::distance(rb->velocity(), expected), 0.0f, 1e-4f);
  // Another half second must leave the velocity as it is; a push repeated at each step would have
  // kept adding to it.
  for (int i = 0; i < 30; ++i) eng.RunFrame(kFrame);
  EXPECT_NEAR(glm::distance(rb->velocity(), expected), 0.0f, 1e-4f);
}

}  // namespace
