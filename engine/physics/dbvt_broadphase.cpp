/*
 * Updates a proxy's leaf, box and stage list, then looks for new pairs if the leaf changed. It
 * first scans the per-stage proxy lists and skips both tree walks when no new pair could result,
 * adding the leaves met to m_newpairs as the walks would have. Deferred collision is left wholly
 * to the base class.
 */
#include "engine/physics/dbvt_broadphase.h"

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

namespace engine {

namespace {
void ListAppend(btDbvtProxy* item, btDbvtProxy*& list) {
  item->links[0] = nullptr;
  item->links[1] = list;
  if (list) list->links[0] = item;
  list = item;
}

void ListRemove(btDbvtProxy* item, btDbvtProxy*& list) {
  if (item->links[0])
    item->links[0]->links[1] = item->links[1];
  else
    list = item->links[1];
  if (item->links[1]) item->links[1]->links[0] = item->links[0];
}

// Adds the pair of every two leaves met and counts them, as Bullet's own tree walk does.
struct PairAdder : btDbvt::ICollide {
  btDbvtBroadphase* broadphase;
  explicit PairAdder(btDbvtBroadphase* b) : broadphase(b) {}
  void Process(const btDbvtNode* a, const btDbvtNode* b) override {
    if (a == b) return;
    broadphase->m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(a->data), static_cast<btDbvtProxy*>(b->data));
    ++broadphase->m_newpairs;
  }
};
}  // namespace

bool DbvtBroadphase::OnlyKnownPairs(btDbvtProxy* proxy, int& met) {
  // An installed filter callback would be asked here and then again by the walk, so with one
  // present the walks run.
  if (m_paircache->getOverlapFilterCallback()) return false;
  const btDbvtVolume& volume = proxy->leaf->volume;
  // The bound is inclusive because the list at index STAGECOUNT holds the proxies of the fixed
  // tree.
  for (int stage = 0; stage <= STAGECOUNT; ++stage)
    for (btDbvtProxy* other = m_stageRoots[stage]; other; other = other->links[1]) {
      // Leaf volumes are compared, not the tighter m_aabb boxes, because the tree walk tests the
      // leaves.
      if (other == proxy || !Intersect(other->leaf->volume, volume)) continue;
      ++met;
      if (m_paircache->needsBroadphaseCollision(other, proxy) && !m_paircache->findPair(other, proxy)) return false;
    }
  return true;
}

void DbvtBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                             btDispatcher* dispatcher) {
  if (m_deferedcollide) {
    btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
    return;
  }
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  ATTRIBUTE_ALIGNED16(btDbvtVolume) aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
  bool docollide = false;
  if (proxy->stage == STAGECOUNT) {
    // From the fixed tree back into the dynamic one.
    m_sets[1].remove(proxy->leaf);
    proxy->leaf = m_sets[0].insert(aabb, proxy);
    docollide = true;
  } else {
    ++m_updates_call;
    if (Intersect(proxy->leaf->volume, aabb)) {
      const btVector3 delta = aabbMin - proxy->m_aabbMin;
      // Half the box's size scaled by m_prediction, signed per axis by the direction of travel, is
      // how far the leaf is stretched ahead of the motion.
      btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
      if (delta[0] < 0) velocity[0] = -velocity[0];
      if (delta[1] < 0) velocity[1] = -velocity[1];
      if (delta[2] < 0) velocity[2] = -velocity[2];
      if (m_sets[0].update(proxy->leaf, aabb, velocity, gDbvtMargin)) {
        ++m_updates_done;
        docollide = true;
      }
    } else {
      m_sets[0].update(proxy->leaf, aabb);
      ++m_updates_done;
      docollide = true;
    }
  }
  // Done even when the leaf did not change, so that the proxy counts as touched in the current
  // stage.
  ListRemove(proxy, m_stageRoots[proxy->stage]);
  proxy->m_aabbMin = aabbMin;
  proxy->m_aabbMax = aabbMax;
  proxy->stage = m_stageCurrent;
  ListAppend(proxy, m_stageRoots[m_stageCurrent]);
  if (!docollide) return;
  m_needcleanup = true;
  int met = 0;
  // When this fails, the partial count in met is dropped, since PairAdder counts the same leaves
  // itself.
  if (OnlyKnownPairs(proxy, met)) {
    m_newpairs += met;
    ++sparedWalks_;
    return;
  }
  PairAdder adder(this);
  m_sets[1].collideTTpersistentStack(m_sets[1].m_root, proxy->leaf, adder);
  m_sets[0].collideTTpersistentStack(m_sets[0].m_root, proxy->leaf, adder);
}

}  // namespace engine
