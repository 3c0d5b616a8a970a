#pragma once
// Bullet's two-tree broadphase, with its pairs, their order and its counters bit for bit as
// Bullet's own gives them. When a proxy's box grows past its fattened leaf, Bullet walks both
// trees for every leaf it now meets and adds the pairs it does not yet know, counting each leaf
// met. In a world of a few objects those leaves are found by a look at each proxy: when every one
// met already has its pair (or may never have one), only the count is kept and both walks are
// spared; when any pair is new, Bullet's walks run as before, so new pairs come in tree order.

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

namespace engine {

class DbvtBroadphase final : public btDbvtBroadphase {
 public:
  DbvtBroadphase() = default;

  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;

  // Leaf updates whose tree walks were spared (for tests).
  unsigned long long sparedWalks() const { return sparedWalks_; }

 private:
  // The leaves that a walk from this proxy's leaf would meet, counted in `met`; false as soon as
  // one of them would make a new pair.
  bool OnlyKnownPairs(btDbvtProxy* proxy, int& met);

  unsigned long long sparedWalks_ = 0;
};

}  // namespace engine
