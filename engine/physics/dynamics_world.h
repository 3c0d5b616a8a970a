#pragma once
// Bullet's discrete dynamics world without the work whose results nobody reads. Predictive
// contacts are made only for bodies with a continuous-collision threshold; with none set, Bullet
// still integrates every body once more per step just to compare its motion with a zero
// threshold. Here that pass only resets each body's hit fraction, as Bullet's does, so every
// contact, velocity and pose comes out bit for bit as before. A body with a threshold gets
// Bullet's own pass.

#include <btBulletDynamicsCommon.h>

namespace engine {

class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void createPredictiveContacts(btScalar timeStep) override;
};

}  // namespace engine
