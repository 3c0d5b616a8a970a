#pragma once
// Bullet's discrete dynamics world without the work whose results nobody reads; every contact,
// velocity and pose comes out bit for bit as Bullet's own world gives them.
// - Predictive contacts are made only for bodies with a continuous-collision threshold; with none
//   set, Bullet still integrates every body once more per step just to compare its motion with a
//   zero threshold. Here that pass only resets each body's hit fraction, as Bullet's does. A body
//   with a threshold gets Bullet's own pass.
// - Islands: while at most one body in the world is moved by the solver and there are no
//   constraints, that body is the only island. It is handed to the solver at once, with the same
//   manifolds in the same order and the same activation side effects as Bullet's island manager,
//   whose union-find is left as Bullet would leave it. Any other world (several moving bodies,
//   constraints, a body about to sleep, a solver batching that would split the call) takes
//   Bullet's own path.

#include <btBulletDynamicsCommon.h>

namespace engine {

class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  void solveConstraints(btContactSolverInfo& solverInfo) override;

  // Steps whose islands took the direct path (for tests).
  unsigned long long directIslandSteps() const { return directIslandSteps_; }

 protected:
  void createPredictiveContacts(btScalar timeStep) override;
  void calculateSimulationIslands() override;

 private:
  // Set by calculateSimulationIslands for the step under way when the world has at most one
  // moving body and no constraint; solveConstraints of that step reads and clears it.
  bool soleIsland_ = false;
  btCollisionObject* soleBody_ = nullptr;  // that body, or none
  btAlignedObjectArray<btPersistentManifold*> islandManifolds_;
  unsigned long long directIslandSteps_ = 0;
};

}  // namespace engine
