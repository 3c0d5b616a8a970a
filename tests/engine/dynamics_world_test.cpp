/*
 * Runs each scene twice, in Bullet's own world and in the engine's DynamicsWorld with its
 * DbvtBroadphase, and wants identical bytes after every step. A case's build function fills both
 * rigs through the same calls, Step moves the kinematic bodies and advances the world, and State
 * flattens the outcome for comparison. Pair order and proxy ids depend on the order of creation,
 * so both rigs must be built and stepped alike. At the end, counters on the engine's side tell
 * whether its shortcuts were really taken.
 */
#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/dbvt_broadphase.h"
#include "engine/physics/dynamics_world.h"

namespace engine {
namespace {

// One Bullet world and what it owns, built the same way whichever world class runs it.
struct Rig {
  // Members are destroyed in reverse order: constraints and objects before the motion states and
  // shapes they point at, and the world before the solver, broadphase, dispatcher and
  // configuration it uses.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  std::unique_ptr<btDbvtBroadphase> broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btMotionState>> motions;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<std::unique_ptr<btTypedConstraint>> constraints;
  // Not owned here; the same bodies are held by objects.
  std::vector<btRigidBody*> kinematic;
  int kinematicDelay = 0;  // steps before the kinematic bodies start to move

  explicit Rig(bool ours) {
    if (ours) {
      broadphase = std::make_unique<DbvtBroadphase>();
      world = std::make_unique<DynamicsWorld>(&dispatcher, broadphase.get(), &solver, &config);
    } else {
      broadphase = std::make_unique<btDbvtBroadphase>();
      world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, broadphase.get(), &solver, &config);
    }
    world->setGravity({0, -9.81f, 0});
    // Bullet then refreshes the bounding boxes of active objects only, so sleeping and static ones
    // keep theirs.
    world->setForceUpdateAllAabbs(false);
  }
  ~Rig() {
    // The world must let go of everything while it still exists, since the members holding the
    // objects are destroyed before the world. Constraints go first because they refer to bodies.
    for (auto& c : constraints) world->removeConstraint(c.get());
    for (auto& o : objects) world->removeCollisionObject(o.get());
  }

  btRigidBody* Body(btCollisionShape* shape, float mass, const btVector3& at, bool sleeps = false,
                    bool kinematic = false) {
    // The rig takes ownership of the shape, so each call needs a new one.
    shapes.emplace_back(shape);
    btVector3 inertia(0, 0, 0);
    // With mass 0 the inertia stays zero and Bullet treats the body as immovable.
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    motions.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), at)));
    btRigidBody::btRigidBodyConstructionInfo info(mass, motions.back().get(), shape, inertia);
    info.m_restitution = 0.6f;
    info.m_friction = 0.4f;
    auto* body = new btRigidBody(info);
    objects.emplace_back(body);
    if (!sleeps) body->setActivationState(DISABLE_DEACTIVATION);
    // Set before addRigidBody, which looks at the collision flags when it files the body.
    if (kinematic) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    world->addRigidBody(body);
    return body;
  }
  btRigidBody* Kinematic(btCollisionShape* shape, const btVector3& at) {
    // Sleep is off because Bullet does not pick up the motion state of a kinematic body that is
    // asleep.
    btRigidBody* body = Body(shape, 0.0f, at, false, true);
    kinematic.push_back(body);
    return body;
  }
  void Static(btCollisionShape* shape, const btVector3& at, bool trigger = false) {
    shapes.emplace_back(shape);
    auto* o = new btCollisionObject();
    objects.emplace_back(o);
    o->setCollisionShape(shape);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    // A trigger still gets contacts, but the solver does not push anything away from it.
    if (trigger) o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    o->setActivationState(ISLAND_SLEEPING);
    // The mask leaves out the static group, so static objects form no pairs with each other.
    world->addCollisionObject(o, btBroadphaseProxy::StaticFilter,
                              btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  }

  // Kinematic bodies sweep across the court, so that they meet the moving ones.
  void Step(int step) {
    // Negative during the delay: with 150, steps 0 to 149 leave the bodies still. Then come 60
    // moves of 0.03, 1.8 units along x, and every later move goes back the other way.
    const int i = step - kinematicDelay;
    for (btRigidBody* k : kinematic) {
      if (i < 0) break;
      btTransform xf;
      k->getMotionState()->getWorldTransform(xf);
      xf.setOrigin(xf.getOrigin() + btVector3(i < 60 ? 0.03f : -0.03f, 0, 0));
      k->getMotionState()->setWorldTransform(xf);
    }
    // With 0 substeps Bullet simulates exactly the given time as one step, so one call is one step
    // to compare.
    world->stepSimulation(1.0f / 60.0f, 0);
  }
};

// Everything the step leaves on the bodies and the contacts, as raw bits.
std::vector<unsigned char> State(const Rig& rig) {
  // Comparing bytes is stricter than comparing floats: 0 and -0 differ. A missing pair or contact
  // shortens the result, so it shows too.
  std::vector<unsigned char> bits;
  auto put = [&bits](const void* p, size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    bits.insert(bits.end(), c, c + n);
  };
  for (const auto& o : rig.objects) {
    put(&o->getWorldTransform(), sizeof(btTransform));
    const int state = o->getActivationState();
    put(&state, sizeof state);
    const btScalar fraction = o->getHitFraction(), deactivation = o->getDeactivationTime();
    put(&fraction, sizeof fraction);
    put(&deactivation, sizeof deactivation);
    // These come from the grouping into islands, so a step that takes a shortcut there must still
    // leave the same tags.
    const int island[2] = {o->getIslandTag(), o->getCompanionId()};
    put(island, sizeof island);
    // Plain collision objects, as made by Static, give null here and have no velocities to record.
    if (const btRigidBody* rb = btRigidBody::upcast(o.get())) {
      put(&rb->getLinearVelocity(), sizeof(btVector3));
      put(&rb->getAngularVelocity(), sizeof(btVector3));
      put(&rb->getInterpolationWorldTransform(), sizeof(btTransform));
    }
  }
  // The broadphase's pairs in their order, and the counters its clean-up and staging run on.
  const btDbvtBroadphase& bp = *rig.broadphase;
  const btBroadphasePairArray& pairs = bp.m_paircache->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    // Ids are used because the proxies' addresses differ between the two rigs.
    const int ids[2] = {pairs[i].m_pProxy0->getUid(), pairs[i].m_pProxy1->getUid()};
    put(ids, sizeof ids);
  }
  const int counters[6] = {bp.m_newpairs,  bp.m_stageCurrent,
                           bp.m_cid,       bp.m_fixedleft,
                           static_cast<int>(bp.m_updates_call), static_cast<int>(bp.m_updates_done)};
  put(counters, sizeof counters);
  for (const auto& o : rig.objects) {
    const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
    put(&proxy->stage, sizeof proxy->stage);
    // This is the box stored in the tree, which may be larger than the object's own, so a
    // differing tree update shows even when the bodies agree.
    put(&proxy->leaf->volume, sizeof proxy->leaf->volume);
  }
  const btDispatcher& d = rig.dispatcher;
  for (int i = 0; i < d.getNumManifolds(); ++i) {
    const btPersistentManifold* m = const_cast<btDispatcher&>(d).getManifoldByIndexInternal(i);
    for (int p = 0; p < m->getNumContacts(); ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      put(&pt.m_positionWorldOnB, sizeof(btVector3));
      put(&pt.m_appliedImpulse, sizeof(btScalar));
    }
  }
  return bits;
}

TEST(DynamicsWorldTest, EveryWorldStepsBitForBitAsBulletsOwnAndOnlySimpleOnesTakeTheShortPaths) {
  struct Case {
    const char* name;
    void (*build)(Rig&);
    enum { kAll, kSome, kNone } direct;  // steps whose islands went the direct way
  };
  const std::vector<Case> cases = {
      {"one ball, a kinematic paddle, a net and a trigger",
       [](Rig& r) {
         // The ball is the only body the solver can move; the paddle is kinematic and the rest are
         // static.
         r.Static(new btStaticPlaneShape({0, 1, 0}, 0), {0, 0, 0});
         r.Static(new btBoxShape({2, 0.5f, 0.05f}), {0, 0.5f, 1.0f});
         r.Static(new btBoxShape({3, 2, 0.05f}), {0, 1, -1.0f}, true);
         r.Kinematic(new btBoxShape({0.3f, 0.3f, 0.05f}), {-1.5f, 0.4f, 0});
         r.Body(new btSphereShape(0.12f), 0.06f, {-0.6f, 1.0f, 0.0f})->setLinearVelocity({0, 2, 0.2f});
       },
       Case::kAll},
      {"a ball thrown through a field of boxes and volumes",
       [](Rig& r) {
         r.Static(new btStaticPlaneShape({0, 1, 0}, 0), {0, 0, 0});
         // Every third box is a trigger. Box 4, for example, is solid, 0.25 in half height, at x =
         // -0.4 and z = -0.7.
         for (int i = 0; i < 12; ++i)
           r.Static(new btBoxShape({0.2f, 0.2f + 0.05f * (i % 3), 0.2f}),
                    {-2.0f + 0.4f * i, 0.3f, 0.5f * (i % 4) - 0.7f}, i % 3 == 0);
         r.Body(new btSphereShape(0.1f), 0.06f, {-3.0f, 1.2f, -0.4f})->setLinearVelocity({6, 1, 0.5f});
       },
       Case::kAll},
      {"no moving body at all",
       [](Rig& r) {
         r.Static(new btStaticPlaneShape({0, 1, 0}, 0), {0, 0, 0});
         r.Kinematic(new btBoxShape({0.3f, 0.3f, 0.05f}), {-1.5f, 0.4f, 0});
       },
       Case::kAll},
      {"two balls",
       [](Rig& r) {
         r.Static(new btStaticPlaneShape({0, 1, 0}, 0), {0, 0, 0});
         // The centres start about 0.5 apart with radii of 0.12, so the balls do not touch at
         // first, yet no step may go the direct way.
         r.Body(new btSphereShape(0.12f), 0.06f, {0, 1.0f, 0});
         r.Body(new btSphereShape(0.12f), 0.06f, {0.05f, 1.5f, 0});
       },
       Case::kNone},
      {"a ball hung on a point constraint",
       [](Rig& r) {
         r.Static(new btStaticPlaneShape({0, 1, 0}, 0), {0, 0, 0});
         btRigidBody* ball = r.Body(new btSphereShape(0.12f), 0.06f, {0.5f, 1.0f, 0});
         // The pivot is in the ball's own frame: (0.5, 1.0, 0) plus (-0.5, 0.5, 0) hangs it from
         // the world point (0, 1.5, 0).
         r.constraints.push_back(std::make_unique<btPoint2PointConstraint>(*ball, btVector3(-0.5f, 0.5f, 0)));
         r.world->addConstraint(r.constraints.back().get());
       },
       Case::kNone},
      {"a ball that comes to rest and falls asleep",
       [](Rig& r) {
         r.Static(new btStaticPlaneShape({0, 1, 0}, 0), {0, 0, 0});
         // The ball starts 0.005 above the ground and is allowed to sleep, so it settles almost at
         // once.
         r.Body(new btSphereShape(0.12f), 0.06f, {0, 0.125f, 0}, true);
       },
       Case::kSome},
      {"a ball asleep on the ground woken by a paddle",
       [](Rig& r) {
         r.Static(new btStaticPlaneShape({0, 1, 0}, 0), {0, 0, 0});
         r.Body(new btSphereShape(0.12f), 0.06f, {0, 0.125f, 0}, true);
         r.Kinematic(new btBoxShape({0.3f, 0.3f, 0.05f}), {-1.2f, 0.4f, 0});
         // Bullet's default of 2 s at rest is 120 steps, so the ball has time to fall asleep. The
         // paddle's face starts 0.78 from the ball's edge and needs about 26 moves to reach it.
         r.kinematicDelay = 150;
       },
       Case::kSome},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig bullet(false), ours(true);
    c.build(bullet);
    c.build(ours);
    constexpr int kSteps = 400;
    for (int i = 0; i < kSteps; ++i) {
      bullet.Step(i);
      ours.Step(i);
      // Stops at the first differing step, as later differences would mostly follow from it.
      ASSERT_EQ(State(bullet), State(ours)) << "step " << i;
    }
    const auto direct = static_cast<const DynamicsWorld&>(*ours.world).directIslandSteps();
    // Equal states alone would also pass if the broadphase never spared a walk, so each case must
    // show at least one.
    EXPECT_GT(static_cast<const DbvtBroadphase&>(*ours.broadphase).sparedWalks(), 0u);
    // Of the 400 steps, kAll wants exactly 400 direct ones, kSome from 1 to 399 and kNone 0.
    switch (c.direct) {
      case Case::kAll: EXPECT_EQ(direct, static_cast<unsigned long long>(kSteps)); break;
      case Case::kSome: EXPECT_GT(direct, 0u); EXPECT_LT(direct, static_cast<unsigned long long>(kSteps)); break;
      case Case::kNone: EXPECT_EQ(direct, 0u); break;
    }
  }
}

}  // namespace
}  // namespace engine
