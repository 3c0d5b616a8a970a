#pragma once
// The Bullet world behind colliders and bodies. One per engine; it outlives scene loads, and so
// does its gravity. Step() advances one fixed step and then reports the contacts and trigger
// entries that began in it; callbacks never run inside Bullet's solver.

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/math.h"

class btCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btConstraintSolver;
class btDiscreteDynamicsWorld;
class btCollisionObject;
class btCollisionShape;

namespace engine {

class Collider;
class GameObject;
class RigidBody;

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Vec3 gravity() const { return gravity_; }
  void SetGravity(const Vec3& g);

  // Collider side: registration at Awake, removal at OnDestroy, rebuild after a body change.
  void Add(Collider* collider);
  void Remove(Collider* collider);
  void MarkDirty(GameObject* object);

  void Step(float dt);
  uint64_t steps() const { return steps_; }
  size_t colliderCount() const { return entries_.size(); }

 private:
  struct Entry;
  void Build(Entry& e);
  void Unbuild(Entry& e);
  void Sync(Entry& e);
  void CollectPairs();
  void Dispatch();

  // First: every Bullet block of this world comes from the pool (see BulletBlockPool).
  [[maybe_unused]] const bool blocksPooled_;
  std::unique_ptr<btCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unordered_map<Collider*, std::unique_ptr<Entry>> entries_;
  std::vector<Entry*> order_;  // registration order, for deterministic steps
  std::vector<Entry*> triggers_;  // the entries built as trigger volumes, in registration order
  bool triggersStale_ = true;     // set wherever an entry is added, built, unbuilt or removed
  std::vector<std::pair<Collider*, Collider*>> touching_, previous_;
  struct Contact {
    Collider* a;
    Collider* b;
    Vec3 point;
    Vec3 normal;
  };
  std::vector<Contact> began_;
  std::vector<Contact> dispatching_;  // Dispatch's copy of began_, reused
  std::vector<const btCollisionObject*> sweepHits_;  // one swept trigger test's hits, reused
  Vec3 gravity_{0.0f, -9.81f, 0.0f};
  uint64_t steps_ = 0;
};

}  // namespace engine
