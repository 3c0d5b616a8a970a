#include "engine/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/physics/bullet_block_pool.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/dbvt_broadphase.h"
#include "engine/physics/dynamics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {
btVector3 Bt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 Gl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion Bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Quat Gl(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// A manifold point this close (or closer) counts as touching.
constexpr float kTouchDistance = 0.005f;

std::pair<Collider*, Collider*> Ordered(Collider* a, Collider* b) { return a < b ? std::pair{a, b} : std::pair{b, a}; }

// Collects every trigger volume that a swept sphere passes through, in the order Bullet meets them,
// into a buffer the caller keeps (and clears) from sweep to sweep.
struct TriggerSweep : btCollisionWorld::ConvexResultCallback {
  const btCollisionObject* self;
  std::vector<const btCollisionObject*>& hits;
  TriggerSweep(const btCollisionObject* s, std::vector<const btCollisionObject*>& buffer) : self(s), hits(buffer) {
    hits.clear();
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return obj != self && (obj->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
    if (std::find(hits.begin(), hits.end(), r.m_hitCollisionObject) == hits.end()) hits.push_back(r.m_hitCollisionObject);
    return 1.0f;  // keep looking past this hit
  }
};
}  // namespace

struct PhysicsWorld::Entry {
  Collider* collider = nullptr;
  RigidBody* body = nullptr;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btDefaultMotionState> motion;  // kinematic bodies only: Bullet reads their pose from it
  std::unique_ptr<btCollisionObject> object;  // a btRigidBody when body is set
  Vec3 syncedPos{0.0f};
  Quat syncedRot{1, 0, 0, 0};
  Vec3 lastPos{0.0f};
  bool inWorld = false;
  bool dirty = true;
  float sweepRadius = 0.0f;
};

PhysicsWorld::PhysicsWorld()
    : blocksPooled_(BulletBlockPool::Install()),
      config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
      broadphase_(std::make_unique<DbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world_(std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get())) {
  world_->setGravity(Bt(gravity_));
  // Bodies never sleep (DISABLE_DEACTIVATION) and colliders without a body are parked asleep, so
  // Bullet refreshes only the bodies' bounds each step; Sync refreshes a moved collider's itself.
  world_->setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
  for (auto* e : order_) Unbuild(*e);
}

void PhysicsWorld::SetGravity(const Vec3& g) {
  gravity_ = g;
  world_->setGravity(Bt(g));
}

void PhysicsWorld::Add(Collider* c) {
  if (entries_.count(c)) return;
  auto e = std::make_unique<Entry>();
  e->collider = c;
  order_.push_back(e.get());
  triggersStale_ = true;
  entries_.emplace(c, std::move(e));
}

void PhysicsWorld::Remove(Collider* c) {
  auto it = entries_.find(c);
  if (it == entries_.end()) return;
  Unbuild(*it->second);
  order_.erase(std::remove(order_.begin(), order_.end(), it->second.get()), order_.end());
  triggersStale_ = true;
  entries_.erase(it);
  auto involves = [c](const std::pair<Collider*, Collider*>& p) { return p.first == c || p.second == c; };
  previous_.erase(std::remove_if(previous_.begin(), previous_.end(), involves), previous_.end());
  touching_.erase(std::remove_if(touching_.begin(), touching_.end(), involves), touching_.end());
}

void PhysicsWorld::MarkDirty(GameObject* object) {
  for (auto* e : order_)
    if (&e->collider->gameObject() == object) e->dirty = true;
}

void PhysicsWorld::Unbuild(Entry& e) {
  triggersStale_ = true;
  if (e.object && e.inWorld) {
    if (auto* rb = btRigidBody::upcast(e.object.get()))
      world_->removeRigidBody(rb);
    else
      world_->removeCollisionObject(e.object.get());
  }
  if (e.body && e.body->body() == e.object.get()) {
    e.body->CaptureVelocity();
    e.body->Bind(nullptr);
  }
  e.inWorld = false;
  e.object.reset();
  e.motion.reset();
  e.shape.reset();
}

void PhysicsWorld::Build(Entry& e) {
  // Keep the velocity across a rebuild (a kinematic switch rebuilds the body).
  Unbuild(e);
  Collider* c = e.collider;
  GameObject& go = c->gameObject();
  const Transform& t = go.transform();
  const Vec3 scale = t.lossyScale();
  e.shape = c->CreateShape(scale);
  e.sweepRadius = c->sweepRadius(scale);
  e.body = go.GetComponent<RigidBody>();
  const Quat rot = t.rotation();
  const Vec3 pos = t.position() + rot * (c->center * scale);
  btTransform xf(Bt(rot), Bt(pos));

  if (e.body && !c->isTrigger) {
    RigidBody* rb = e.body;
    const bool kinematic = rb->isKinematic();
    const float mass = kinematic ? 0.0f : std::max(rb->mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (mass > 0.0f && !rb->freezeRotation) e.shape->calculateLocalInertia(mass, inertia);
    // A free body's pose is read back from the body itself; a motion state would only be written
    // to. It starts where a motion state would have started it.
    btTransform start;
    btDefaultMotionState(xf).getWorldTransform(start);
    if (kinematic) e.motion = std::make_unique<btDefaultMotionState>(xf);
    btRigidBody::btRigidBodyConstructionInfo info(mass, e.motion.get(), e.shape.get(), inertia);
    info.m_startWorldTransform = start;
    info.m_restitution = c->bounciness;
    info.m_friction = c->friction;
    info.m_linearDamping = rb->drag;
    info.m_angularDamping = rb->angularDrag;
    auto body = std::make_unique<btRigidBody>(info);
    body->setActivationState(DISABLE_DEACTIVATION);
    if (kinematic) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    e.object = std::move(body);
    auto* raw = static_cast<btRigidBody*>(e.object.get());
    raw->setUserPointer(c);
    world_->addRigidBody(raw);
    if (!rb->useGravity()) {
      raw->setFlags(raw->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      raw->setGravity(btVector3(0, 0, 0));
    }
    rb->Bind(raw);
  } else {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(e.shape.get());
    obj->setWorldTransform(xf);
    obj->setRestitution(1.0f);
    obj->setFriction(c->friction);
    if (c->isTrigger) obj->setCollisionFlags(obj->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    obj->setUserPointer(c);
    obj->setActivationState(ISLAND_SLEEPING);
    e.object = std::move(obj);
    world_->addCollisionObject(e.object.get(), btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  }
  triggersStale_ = true;
  e.inWorld = true;
  e.syncedPos = t.position();
  e.syncedRot = rot;
  e.lastPos = pos;
  e.dirty = false;
}

void PhysicsWorld::Sync(Entry& e) {
  GameObject& go = e.collider->gameObject();
  const bool active = go.activeInHierarchy() && e.collider->enabled() && !go.destroyed();
  if (e.dirty || (active && !e.object)) Build(e);
  if (!e.object) return;
  if (active != e.inWorld) {
    if (active) {
      if (auto* rb = btRigidBody::upcast(e.object.get()); rb && e.body)
        world_->addRigidBody(rb);
      else
        world_->addCollisionObject(e.object.get(), btBroadphaseProxy::StaticFilter,
                                   btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    } else {
      if (auto* rb = btRigidBody::upcast(e.object.get()); rb && e.body)
        world_->removeRigidBody(rb);
      else
        world_->removeCollisionObject(e.object.get());
    }
    e.inWorld = active;
  }
  if (!active) return;
  const Transform& t = go.transform();
  const Vec3 pos = t.position();
  const Quat rot = t.rotation();
  if (pos == e.syncedPos && rot == e.syncedRot) return;
  // Moved by code since the last step: teleport the physics object there.
  const Vec3 scale = t.lossyScale();
  btTransform xf(Bt(rot), Bt(pos + rot * (e.collider->center * scale)));
  e.object->setWorldTransform(xf);
  if (auto* rb = btRigidBody::upcast(e.object.get())) {
    if (e.motion) e.motion->setWorldTransform(xf);
    rb->setInterpolationWorldTransform(xf);
  }
  world_->updateSingleAabb(e.object.get());
  e.syncedPos = pos;
  e.syncedRot = rot;
  e.lastPos = Gl(xf.getOrigin());
}

void PhysicsWorld::Step(float dt) {
  // Entries may be added while the callbacks of the last step ran; registration order is kept.
  for (size_t i = 0; i < order_.size(); ++i) {
    Entry& e = *order_[i];
    Sync(e);
    if (e.body && e.body->body() && e.inWorld) {
      const Vec3& f = e.body->pendingForce();
      if (f != Vec3(0.0f)) {
        e.body->body()->applyCentralForce(Bt(f));
        e.body->ClearForce();
      }
    }
  }
  world_->stepSimulation(dt, 0);
  ++steps_;
  // Bodies moved by physics: write their pose back to their objects.
  for (Entry* e : order_) {
    if (!e->inWorld || !e->body) continue;
    auto* rb = btRigidBody::upcast(e->object.get());
    if (!rb || e->body->isKinematic()) continue;
    const btTransform& xf = rb->getWorldTransform();
    Transform& t = e->collider->gameObject().transform();
    const Quat rot = Gl(xf.getRotation());
    const Vec3 scale = t.lossyScale();
    t.SetRotation(rot);
    t.SetPosition(Gl(xf.getOrigin()) - rot * (e->collider->center * scale));
    e->syncedPos = t.position();
    e->syncedRot = t.rotation();
  }
  CollectPairs();
  Dispatch();
}

void PhysicsWorld::CollectPairs() {
  touching_.clear();
  began_.clear();
  const int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    int touching = -1;
    for (int p = 0; p < points; ++p)
      if (m->getContactPoint(p).getDistance() <= kTouchDistance) {
        touching = p;
        break;
      }
    if (touching < 0) continue;
    auto* a = static_cast<Collider*>(m->getBody0()->getUserPointer());
    auto* b = static_cast<Collider*>(m->getBody1()->getUserPointer());
    if (!a || !b) continue;
    const auto key = Ordered(a, b);
    if (std::find(touching_.begin(), touching_.end(), key) != touching_.end()) continue;
    touching_.push_back(key);
    const btManifoldPoint& pt = m->getContactPoint(touching);
    const Vec3 normal = Gl(pt.m_normalWorldOnB);
    began_.push_back({a, b, Gl(pt.getPositionWorldOnB()), normal});
  }
  // Fast spheres can pass through a thin trigger volume between two steps: sweep their path.
  if (triggersStale_) {
    triggers_.clear();
    for (Entry* t : order_)
      if (t->object && (t->object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) triggers_.push_back(t);
    triggersStale_ = false;
  }
  for (Entry* e : order_) {
    if (!e->inWorld || !e->body || e->sweepRadius <= 0.0f || !e->body->continuous) continue;
    const Vec3 now = Gl(e->object->getWorldTransform().getOrigin());
    const Vec3 from = e->lastPos;
    e->lastPos = now;
    if (glm::length(now - from) <= e->sweepRadius) continue;
    // Most steps come near no trigger at all: a look at each trigger's box spares Bullet's world
    // sweep, which walks the whole broadphase tree. The sweep can only hit triggers whose boxes
    // the swept box meets, and a hit on one that already touches this body this step is dropped
    // below; so only a trigger it might newly hit matters. With one such trigger, it alone is
    // tested, with the very test the world sweep runs on each trigger it meets; with several, the
    // world sweep runs as before, so the hits and their order are Bullet's.
    const btVector3 sweptMin = Bt(glm::min(from, now) - Vec3(e->sweepRadius));
    const btVector3 sweptMax = Bt(glm::max(from, now) + Vec3(e->sweepRadius));
    const Entry* candidate = nullptr;
    int candidates = 0;
    for (const Entry* t : triggers_) {
      if (!t->inWorld || t == e) continue;
      const btBroadphaseProxy* proxy = t->object->getBroadphaseHandle();
      if (!proxy || !TestAabbAgainstAabb2(sweptMin, sweptMax, proxy->m_aabbMin, proxy->m_aabbMax)) continue;
      if (std::find(touching_.begin(), touching_.end(), Ordered(e->collider, t->collider)) != touching_.end()) continue;
      candidate = t;
      if (++candidates > 1) break;
    }
    if (candidates == 0) continue;
    btSphereShape probe(e->sweepRadius);
    TriggerSweep sweep(e->object.get(), sweepHits_);
    const btTransform a(btQuaternion::getIdentity(), Bt(from)), b(btQuaternion::getIdentity(), Bt(now));
    if (candidates == 1) {
      btCollisionObject* t = candidate->object.get();
      if (sweep.needsCollision(t->getBroadphaseHandle()))
        btCollisionWorld::objectQuerySingle(&probe, a, b, t, t->getCollisionShape(), t->getWorldTransform(), sweep, 0.0f);
    } else {
      world_->convexSweepTest(&probe, a, b, sweep);
    }
    for (const btCollisionObject* hit : sweep.hits) {
      auto* other = static_cast<Collider*>(hit->getUserPointer());
      if (!other) continue;
      const auto key = Ordered(e->collider, other);
      if (std::find(touching_.begin(), touching_.end(), key) != touching_.end()) continue;
      touching_.push_back(key);
      began_.push_back({e->collider, other, now, Vec3(0.0f)});
    }
  }
  // Only pairs that did not touch in the previous step have begun.
  began_.erase(std::remove_if(began_.begin(), began_.end(),
                              [this](const Contact& c) {
                                return std::find(previous_.begin(), previous_.end(), Ordered(c.a, c.b)) != previous_.end();
                              }),
               began_.end());
  previous_ = touching_;
}

void PhysicsWorld::Dispatch() {
  // Copy: callbacks may add colliders (Instantiate) or remove them (not before the frame ends).
  dispatching_.assign(began_.begin(), began_.end());
  const auto& began = dispatching_;
  for (const Contact& c : began) {
    // A callback earlier in this list may have removed one of the two.
    if (!entries_.count(c.a) || !entries_.count(c.b)) continue;
    GameObject& ga = c.a->gameObject();
    GameObject& gb = c.b->gameObject();
    if (ga.destroyed() || gb.destroyed()) continue;
    const bool trigger = c.a->isTrigger || c.b->isTrigger;
    auto velocity = [](GameObject& g) {
      auto* rb = g.GetComponent<RigidBody>();
      return rb ? rb->velocity() : Vec3(0.0f);
    };
    auto notify = [&](GameObject& self, Collider* other, Vec3 normal) {
      // Index loop: a handler may add components to its own object.
      for (size_t i = 0; i < self.components().size(); ++i) {
        Component* comp = self.components()[i].get();
        if (trigger) {
          comp->OnTriggerEnter(*other);
        } else {
          Collision col{other, &other->gameObject(), c.point, normal, velocity(self) - velocity(other->gameObject())};
          comp->OnCollisionEnter(col);
        }
      }
    };
    notify(ga, c.b, -c.normal);
    if (entries_.count(c.a) && entries_.count(c.b)) notify(gb, c.a, c.normal);
  }
}

}  // namespace engine
