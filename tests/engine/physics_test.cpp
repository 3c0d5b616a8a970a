/*
 * Runs the physics world through whole engine frames and checks how bodies move and which contact
 * hooks their objects get. RunFrame(kStep) advances exactly one physics step, so a frame number
 * stands for a step, and expected velocities can be worked out as acceleration times steps times
 * 0.02 s. Contacts stores each hook with its frame, which lets a test compare what both partners
 * of a contact were told. Tests driven by a table build a new Engine per case, so that no body or
 * contact carries over; the others use the fixture's engine and helpers.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/plane_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/engine.h"

namespace engine {
namespace {

constexpr double kStep = GameTime::kFixedStep;  // frames of exactly one physics step

// Records what its object is told by the physics world, and in which frame.
class Contacts final : public Component {
 public:
  struct Report {
    std::string other;  // the other object's tag for collisions, its name for triggers
    uint64_t frame;
  };
  std::vector<Report> collisions, triggers;

  void OnCollisionEnter(const Collision& c) override { collisions.push_back({c.gameObject->tag(), Frame()}); }
  void OnTriggerEnter(Collider& other) override { triggers.push_back({other.gameObject().name(), Frame()}); }

 private:
  uint64_t Frame() const { return engine().time().frameCount(); }
};

class PhysicsTest : public testing::Test {
 protected:
  struct Body {
    GameObject* object;
    RigidBody* rb;
    Contacts* contacts;
  };

  // The body is dynamic and under gravity unless a test changes that. The pointers stay usable
  // only while the object is in the engine's scene.
  Body Ball(Vec3 position, float radius = 0.12f) {
    GameObject* o = engine.scene().CreateObject("ball");
    o->SetTag("Ball");
    o->transform().SetPosition(position);
    o->AddComponent<SphereCollider>(radius)->bounciness = 0.7f;
    auto* rb = o->AddComponent<RigidBody>();
    return {o, rb, o->AddComponent<Contacts>()};
  }
  Contacts* Trigger(const std::string& name, Vec3 position, Vec3 size) {
    GameObject* o = engine.scene().CreateObject(name);
    o->transform().SetPosition(position);
    // The second argument makes the box a trigger: it reports bodies that enter but does not push
    // them.
    o->AddComponent<BoxCollider>(size, true);
    return o->AddComponent<Contacts>();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(kStep);
  }

  Engine engine;
};

std::vector<uint64_t> Frames(const std::vector<Contacts::Report>& reports) {
  std::vector<uint64_t> out;
  for (const auto& r : reports) out.push_back(r.frame);
  return out;
}

TEST_F(PhysicsTest, ABallDroppedOnTheGroundBouncesAndReportsEachTouchOnceOnBothObjects) {
  GameObject* ground = engine.scene().CreateObject("ground");
  ground->SetTag("Ground");
  ground->AddComponent<PlaneCollider>();
  auto* groundContacts = ground->AddComponent<Contacts>();
  Body ball = Ball({0.0f, 2.0f, 0.0f});

  std::vector<uint64_t> reversals;  // frames in which the ball turned from falling to rising
  float highestAfterFirstBounce = 0.0f;
  float previousVy = 0.0f;
  for (int frame = 1; frame <= 250; ++frame) {
    Steps(1);
    const float vy = ball.rb->velocity().y;
    // Both signs are strict, so a ball lying still with zero velocity counts as no bounce.
    if (previousVy < 0.0f && vy > 0.0f) reversals.push_back(frame);
    if (!reversals.empty()) highestAfterFirstBounce = std::max(highestAfterFirstBounce, ball.object->transform().position().y);
    previousVy = vy;
  }
  ASSERT_GE(reversals.size(), 3u) << "a bouncy ball bounces";
  EXPECT_GT(highestAfterFirstBounce, 0.5f);
  EXPECT_LT(highestAfterFirstBounce, 2.0f) << "a bounce loses height";
  EXPECT_NEAR(ball.object->transform().position().y, 0.12f, 0.01f) << "at rest on the ground";

  const auto reported = Frames(ball.contacts->collisions);
  // Frame lists are compared, not counts, so a report that reached one object a step late would
  // fail.
  EXPECT_EQ(reported, Frames(groundContacts->collisions)) << "both objects are told, in the same step";
  for (uint64_t f : reversals) EXPECT_EQ(std::count(reported.begin(), reported.end(), f), 1) << "bounce in frame " << f;
  // Each touch is one report: every bounce, plus at most the touch in which it came to rest.
  EXPECT_LE(reported.size(), reversals.size() + 1);
  for (const auto& r : ball.contacts->collisions) EXPECT_EQ(r.other, "Ground");
  for (const auto& r : groundContacts->collisions) EXPECT_EQ(r.other, "Ball");

  const size_t atRest = reported.size();
  Steps(100);
  EXPECT_EQ(ball.contacts->collisions.size(), atRest) << "resting contact is not a new touch";
}

TEST_F(PhysicsTest, ABodyPassingThroughATriggerVolumeIsReportedOnceOnBoth) {
  struct Case {
    const char* name;
    float speed;      // along z, no gravity
    float depth;      // of the trigger box along z
    bool continuous;
    // The slow ball moves 5 × 0.02 = 0.1 m per step, so several steps end inside the 0.5 m volume;
    // it must still be reported once, swept or not.
    size_t expected;
  };
  const std::vector<Case> cases = {
      {"a slow ball through a deep volume", 5.0f, 0.5f, false, 1},
      {"a slow ball, swept", 5.0f, 0.5f, true, 1},
      // 1.2 m per step against a 5 cm net: no step ends inside it.
      {"a fast ball jumps a thin net unswept", 60.0f, 0.05f, false, 0},
      {"a fast ball swept across a thin net", 60.0f, 0.05f, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    GameObject* net = e.scene().CreateObject("net");
    net->AddComponent<BoxCollider>(Vec3(4.0f, 2.0f, c.depth), true);
    auto* netContacts = net->AddComponent<Contacts>();
    GameObject* ball = e.scene().CreateObject("ball");
    ball->transform().SetPosition({0.0f, 0.0f, -0.5f});
    ball->AddComponent<SphereCollider>(0.05f);
    auto* rb = ball->AddComponent<RigidBody>();
    rb->continuous = c.continuous;
    rb->SetUseGravity(false);
    rb->SetVelocity({0.0f, 0.0f, c.speed});
    auto* ballContacts = ball->AddComponent<Contacts>();
    for (int i = 0; i < 100; ++i) e.RunFrame(kStep);
    // At 5 m/s the 100 steps last 2 s, which takes the slow ball 10 m, from -0.5 to 9.5.
    EXPECT_GT(ball->transform().position().z, 5.0f) << "it passed through";
    EXPECT_NEAR(rb->velocity().z, c.speed, 1e-3f) << "a trigger does not push back";
    // Asserted rather than expected, because the entries are indexed below.
    ASSERT_EQ(ballContacts->triggers.size(), c.expected);
    ASSERT_EQ(netContacts->triggers.size(), c.expected);
    if (c.expected) {
      EXPECT_EQ(ballContacts->triggers[0].other, "net");
      EXPECT_EQ(netContacts->triggers[0].other, "ball");
      EXPECT_EQ(ballContacts->triggers[0].frame, netContacts->triggers[0].frame);
      EXPECT_TRUE(ballContacts->collisions.empty());
    }
  }
}

TEST_F(PhysicsTest, AFastBallSweptAcrossTwoVolumesInOneStepEntersBoth) {
  // One step takes the ball from z = -0.5 to -0.5 + 60 × 0.02 = 0.7, over both volumes at 0 and
  // 0.4. Neither holds it at the end of a step, so the sweep must report all it crosses, not just
  // the first.
  Contacts* net = Trigger("net", {0.0f, 0.0f, 0.0f}, {4.0f, 2.0f, 0.05f});
  Contacts* zone = Trigger("zone", {0.0f, 0.0f, 0.4f}, {4.0f, 2.0f, 0.05f});
  Body ball = Ball({0.0f, 0.0f, -0.5f}, 0.05f);
  ball.rb->continuous = true;
  ball.rb->SetUseGravity(false);
  ball.rb->SetVelocity({0.0f, 0.0f, 60.0f});
  Steps(10);
  EXPECT_EQ(net->triggers.size(), 1u);
  EXPECT_EQ(zone->triggers.size(), 1u);
  EXPECT_EQ(ball.contacts->triggers.size(), 2u);
}

TEST_F(PhysicsTest, AFastBallWhoseStepOnlyBoxesInAThinVolumeEntersItOnlyIfItsPathCrossesIt) {
  // One step of 1 m along x and z: the step's box always meets the net's, the path only sometimes.
  struct Case {
    const char* name;
    // The ball moves equally along x and z, so it reaches the net's plane at x = startX + 0.5: at
    // 0, its centre, in the first case, and at 0.8 in the second, well past the edge at 0.5 even
    // with the radius of 0.05.
    float startX;
    size_t expected;
  };
  const std::vector<Case> cases = {
      {"the path crosses the net", -0.5f, 1},
      {"the path passes beside the net's edge", 0.3f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    GameObject* net = e.scene().CreateObject("net");
    net->AddComponent<BoxCollider>(Vec3(1.0f, 1.0f, 0.05f), true);
    auto* netContacts = net->AddComponent<Contacts>();
    GameObject* ball = e.scene().CreateObject("ball");
    ball->transform().SetPosition({c.startX, 0.0f, -0.5f});
    ball->AddComponent<SphereCollider>(0.05f);
    auto* rb = ball->AddComponent<RigidBody>();
    rb->continuous = true;
    rb->SetUseGravity(false);
    rb->SetVelocity({60.0f, 0.0f, 60.0f});
    for (int i = 0; i < 5; ++i) e.RunFrame(kStep);
    EXPECT_EQ(netContacts->triggers.size(), c.expected);
  }
}

TEST_F(PhysicsTest, AFastBallInsideALargeVolumeStillEntersAThinOneItCrossesInOneStep) {
  // The ball touches the large volume in every step; the net it jumps must be found all the same.
  Contacts* court = Trigger("court", {0.0f, 0.0f, 2.0f}, {6.0f, 4.0f, 8.0f});
  Contacts* net = Trigger("net", {0.0f, 0.0f, 2.0f}, {4.0f, 2.0f, 0.05f});
  Body ball = Ball({0.0f, 0.0f, -0.5f}, 0.05f);
  ball.rb->continuous = true;
  ball.rb->SetUseGravity(false);
  // Spent at rest, so that the ball is already inside court when it is thrown.
  Steps(1);
  // The next steps end at z = 0.7, 1.9, 3.1 and 4.3. The third jumps the net at 2 without ending
  // in it, and all stay inside court, which spans -2 to 6, so court is entered once.
  ball.rb->SetVelocity({0.0f, 0.0f, 60.0f});
  Steps(4);
  EXPECT_EQ(court->triggers.size(), 1u);
  EXPECT_EQ(net->triggers.size(), 1u);
  EXPECT_EQ(ball.contacts->triggers.size(), 2u);
}

TEST_F(PhysicsTest, ABallPlacedByCodeAcrossAVolumeDoesNotEnterIt) {
  Contacts* net = Trigger("net", {0.0f, 1.0f, 0.0f}, {4.0f, 2.0f, 0.05f});
  Body ball = Ball({0.0f, 1.0f, -3.0f}, 0.05f);
  ball.rb->continuous = true;
  ball.rb->SetUseGravity(false);
  // The ball gets a known position in the physics world first; a sweep from there to the new place
  // would cross the net at z = 0.
  Steps(2);
  ball.object->transform().SetPosition({0.0f, 1.0f, 3.0f});  // a reset to the other end, not a flight
  Steps(5);
  EXPECT_TRUE(net->triggers.empty());
}

TEST_F(PhysicsTest, AKinematicBodyHangsStillAndMovesOnWithTheVelocityItIsGiven) {
  struct Case {
    const char* name;
    // Both orders are tried because a velocity set while the body is still kinematic has to
    // survive the release.
    bool velocityBeforeRelease;  // else after
    bool moveWhileHeld;          // carried by code before the release
    Vec3 thrown;
  };
  const std::vector<Case> cases = {
      {"release, then set the velocity", false, false, {3.0f, 4.0f, 0.0f}},
      {"set the velocity, then release", true, false, {3.0f, 4.0f, 0.0f}},
      {"carried, then released from rest", false, true, {0.0f, 0.0f, 0.0f}},
      {"carried, then thrown", false, true, {0.0f, 6.0f, -8.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    GameObject* ball = e.scene().CreateObject("ball");
    ball->transform().SetPosition({0.0f, 2.0f, 0.0f});
    ball->AddComponent<SphereCollider>(0.12f);
    auto* rb = ball->AddComponent<RigidBody>();
    rb->SetKinematic(true);
    for (int i = 0; i < 50; ++i) e.RunFrame(kStep);
    EXPECT_EQ(ball->transform().position(), Vec3(0.0f, 2.0f, 0.0f)) << "held: no gravity";
    EXPECT_EQ(rb->velocity(), Vec3(0.0f));
    if (c.moveWhileHeld) {
      for (int i = 1; i <= 10; ++i) {
        // Moves 0.2 m per 0.02 s step, as fast as 10 m/s, yet the velocity must stay zero, or a
        // body released from rest would fly off with it.
        ball->transform().SetPosition({0.2f * i, 2.0f, 0.0f});
        e.RunFrame(kStep);
      }
      EXPECT_EQ(ball->transform().position(), Vec3(2.0f, 2.0f, 0.0f)) << "a held body goes where it is put";
      EXPECT_EQ(rb->velocity(), Vec3(0.0f));
    }
    const Vec3 releasedAt = ball->transform().position();
    if (c.velocityBeforeRelease) rb->SetVelocity(c.thrown);
    rb->SetKinematic(false);
    if (!c.velocityBeforeRelease) rb->SetVelocity(c.thrown);
    e.RunFrame(kStep);
    const Vec3 g = e.physics().gravity();
    const float dt = static_cast<float>(kStep);
    const Vec3 v = rb->velocity();
    EXPECT_NEAR(v.x, c.thrown.x + g.x * dt, 1e-3f);
    EXPECT_NEAR(v.y, c.thrown.y + g.y * dt, 1e-3f);
    EXPECT_NEAR(v.z, c.thrown.z + g.z * dt, 1e-3f);
    const Vec3 moved = ball->transform().position() - releasedAt;
    // The displacement follows from the velocity after the step's gravity was added. Using the one
    // before would differ by g × dt × dt, so gravity must be applied before the position.
    EXPECT_NEAR(moved.x, v.x * dt, 1e-3f);
    EXPECT_NEAR(moved.y, v.y * dt, 1e-3f);
    EXPECT_NEAR(moved.z, v.z * dt, 1e-3f);
  }
}

TEST_F(PhysicsTest, WorldGravityShapesTheFlightOfNewAndFlyingBodies) {
  Body early = Ball({0.0f, 50.0f, 0.0f});
  Steps(1);
  engine.physics().SetGravity({0.0f, -25.0f, 0.0f});
  Body late = Ball({5.0f, 50.0f, 0.0f});
  Body floating = Ball({10.0f, 50.0f, 0.0f});
  floating.rb->SetUseGravity(false);
  // Already non-zero after one step under the earlier gravity, so the expected change is counted
  // from here: 25 × 25 × 0.02 = 12.5 m/s.
  const float earlyV0 = early.rb->velocity().y;
  Steps(25);
  const float dt = static_cast<float>(kStep);
  EXPECT_NEAR(early.rb->velocity().y, earlyV0 - 25.0f * 25 * dt, 1e-3f) << "a body in flight feels the change";
  EXPECT_NEAR(late.rb->velocity().y, -25.0f * 25 * dt, 1e-3f) << "a body made later starts with it";
  EXPECT_EQ(floating.rb->velocity(), Vec3(0.0f));
  EXPECT_EQ(floating.object->transform().position().y, 50.0f);

  // Sideways gravity: the flight bends along it, and nothing else changes.
  engine.physics().SetGravity({0.0f, 0.0f, -5.0f});
  // The z velocity changes by -5 × 10 × 0.02 = -1 m/s from here, while the fall speed gathered so
  // far must stay.
  const Vec3 before = late.rb->velocity();
  Steps(10);
  EXPECT_NEAR(late.rb->velocity().z, before.z - 5.0f * 10 * dt, 1e-3f);
  EXPECT_NEAR(late.rb->velocity().y, before.y, 1e-3f);
}

TEST_F(PhysicsTest, GravitySwitchedOffInFlightKeepsTheBodysVelocity) {
  Body ball = Ball({0.0f, 50.0f, 0.0f});
  ball.rb->SetVelocity({2.0f, 0.0f, 0.0f});
  Steps(25);
  const Vec3 flying = ball.rb->velocity();
  // Makes sure the ball is truly falling, so that a velocity reset to zero by the switch could not
  // pass.
  ASSERT_LT(flying.y, -4.0f);
  ball.rb->SetUseGravity(false);  // rebuilds the body
  Steps(10);
  EXPECT_NEAR(ball.rb->velocity().x, flying.x, 1e-3f);
  EXPECT_NEAR(ball.rb->velocity().y, flying.y, 1e-3f);
}

TEST_F(PhysicsTest, AddForceActsForOneFixedStep) {
  struct Case {
    const char* name;
    // The force has to last one step, however the frames fall. In a frame of three steps, acting
    // in all of them would give 0.3 m/s instead of 0.1. In a frame of half a step nothing moves
    // yet, so the force must wait for the next frame rather than be lost.
    double firstFrame;  // real seconds of the frame after AddForce
  };
  const std::vector<Case> cases = {
      {"a frame of one step", kStep},
      {"a frame of three steps", 3 * kStep},
      {"a frame too short to step, then one step", kStep / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    GameObject* o = e.scene().CreateObject("box");
    o->AddComponent<SphereCollider>(0.5f);
    auto* rb = o->AddComponent<RigidBody>(2.0f);
    rb->SetUseGravity(false);
    e.RunFrame(kStep);
    rb->AddForce({10.0f, 0.0f, 0.0f});
    e.RunFrame(c.firstFrame);
    e.RunFrame(kStep);
    // Further steps show that the force is gone: one more with it would add another 0.1 m/s.
    for (int i = 0; i < 5; ++i) e.RunFrame(kStep);
    // F / m × one step: 10 / 2 × 0.02.
    EXPECT_NEAR(rb->velocity().x, 0.1f, 1e-5f);
  }
}

}  // namespace
}  // namespace engine
