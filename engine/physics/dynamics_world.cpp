#include "engine/physics/dynamics_world.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace engine {

namespace {
// The island a manifold belongs to, and the order Bullet's island manager sorts manifolds in: the
// same comparison handed to the same sort, so that equal islands come out in the same order too.
int IslandOf(const btPersistentManifold* m) {
  const int tag = m->getBody0()->getIslandTag();
  return tag >= 0 ? tag : m->getBody1()->getIslandTag();
}
struct ByIsland {
  bool operator()(const btPersistentManifold* lhs, const btPersistentManifold* rhs) const {
    return IslandOf(lhs) < IslandOf(rhs);
  }
};
}  // namespace

void DynamicsWorld::createPredictiveContacts(btScalar timeStep) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != btScalar(0)) {
      btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
      return;
    }
  // Releasing an empty list that holds no storage changes nothing.
  if (m_predictiveManifolds.size() != 0 || m_predictiveManifolds.capacity() != 0) releasePredictiveContacts();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(btScalar(1));
}

void DynamicsWorld::calculateSimulationIslands() {
  soleIsland_ = false;
  soleBody_ = nullptr;
  if (m_constraints.size() != 0) {
    btDiscreteDynamicsWorld::calculateSimulationIslands();
    return;
  }
  // Nothing to unite: the moving body, if any, is island 0; every other object is in none. With
  // more than one moving body Bullet's pass rewrites all of this.
  btCollisionObjectArray& objects = getCollisionObjectArray();
  int moving = 0;
  int index = -1;
  for (int i = 0; i < objects.size(); ++i) {
    btCollisionObject* o = objects[i];
    const bool moves = !o->isStaticOrKinematicObject();
    if (moves) {
      if (++moving > 1) {
        btDiscreteDynamicsWorld::calculateSimulationIslands();
        return;
      }
      index = i;
    }
    o->setIslandTag(moves ? 0 : -1);
    o->setCompanionId(moves ? -1 : -2);
    o->setHitFraction(btScalar(1));
  }
  // The union-find as Bullet's pass leaves it: one element per moving body, naming its island and
  // its place among the objects. Most steps it already is.
  btUnionFind& islands = getSimulationIslandManager()->getUnionFind();
  const bool current = islands.getNumElements() == moving &&
                       (moving == 0 || (islands.getElement(0).m_id == 0 && islands.getElement(0).m_sz == index));
  if (!current) {
    islands.reset(moving);
    if (moving) islands.getElement(0).m_sz = index;
  }
  soleBody_ = moving ? objects[index] : nullptr;
  soleIsland_ = true;
}

void DynamicsWorld::solveConstraints(btContactSolverInfo& solverInfo) {
  btDispatcher* dispatcher = getDispatcher();
  const int manifolds = dispatcher->getNumManifolds();
  const bool awake = !soleBody_ || soleBody_->getActivationState() == ACTIVE_TAG ||
                     soleBody_->getActivationState() == DISABLE_DEACTIVATION;
  const bool direct = soleIsland_ && awake && m_constraints.size() == 0 &&
                      getSimulationIslandManager()->getSplitIslands() &&
                      !getDispatchInfo().m_deterministicOverlappingPairs &&
                      solverInfo.m_minimumSolverBatchSize > 1 && manifolds <= solverInfo.m_minimumSolverBatchSize;
  soleIsland_ = false;
  if (!direct) {
    btDiscreteDynamicsWorld::solveConstraints(solverInfo);
    return;
  }
  ++directIslandSteps_;
  m_sortedConstraints.resize(0);
  m_constraintSolver->prepareSolve(getNumCollisionObjects(), manifolds);
  // The manifolds the solver would be given, and the bodies a kinematic contact wakes.
  islandManifolds_.resize(0);
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    if (!((a && a->getActivationState() != ISLAND_SLEEPING) || (b && b->getActivationState() != ISLAND_SLEEPING)))
      continue;
    if (a->isKinematicObject() && a->getActivationState() != ISLAND_SLEEPING && a->hasContactResponse()) b->activate();
    if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING && b->hasContactResponse()) a->activate();
    if (dispatcher->needsResponse(a, b)) islandManifolds_.push_back(m);
  }
  islandManifolds_.quickSort(ByIsland());
  if (soleBody_) {
    btCollisionObject* bodies[1] = {soleBody_};
    btPersistentManifold** first = islandManifolds_.size() ? &islandManifolds_[0] : nullptr;
    m_constraintSolver->solveGroup(bodies, 1, first, islandManifolds_.size(), nullptr, 0, solverInfo, getDebugDrawer(),
                                   dispatcher);
  } else {
    m_constraintSolver->solveGroup(nullptr, 0, nullptr, 0, nullptr, 0, solverInfo, getDebugDrawer(), dispatcher);
  }
  m_constraintSolver->allSolved(solverInfo, m_debugDrawer);
}

}  // namespace engine
