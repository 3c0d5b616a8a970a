/*
 * Checks, through Bullet's allocation calls and a counter of heap allocations, that freed blocks
 * are used again. The first test takes bare blocks of several sizes in rounds; the second runs a
 * physics world until its needs have settled and then wants the counter to stand still. Both
 * compare differences, because the counter is static and keeps what earlier code added.
 */
#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "engine/physics/bullet_block_pool.h"
#include "engine/physics/plane_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/engine.h"

namespace engine {
namespace {

TEST(BulletBlockPoolTest, BlocksComeBackFromThePoolAlignedAndApart) {
  BulletBlockPool::Install();
  struct Case {
    const char* name;
    size_t size;
    bool pooled;
  };
  const std::vector<Case> cases = {
      {"empty", 0, true}, {"a tree node", 56, true}, {"a body", 760, true}, {"large", 4096, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Round 0 may go to the heap to fill the pool, so pooled sizes must cost nothing only from
    // round 1; the large size costs 40 heap blocks in every round.
    for (int round = 0; round < 3; ++round) {
      const uint64_t before = BulletBlockPool::heapAllocations();
      std::vector<unsigned char*> blocks;
      for (int i = 0; i < 40; ++i) {
        auto* p = static_cast<unsigned char*>(btAlignedAlloc(c.size, 16));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        // All 40 blocks are held at once, each filled with its own index, so if block 4 overlapped
        // block 3, some bytes of block 3 would read 4.
        std::memset(p, i, c.size);
        blocks.push_back(p);
      }
      for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_TRUE(std::all_of(blocks[i], blocks[i] + c.size, [&](unsigned char b) { return b == i; }))
            << "block " << i << " was written by no other";
      for (auto* p : blocks) btAlignedFree(p);
      const uint64_t taken = BulletBlockPool::heapAllocations() - before;
      if (!c.pooled) {
        EXPECT_EQ(taken, blocks.size()) << "each large block is the heap's";
      } else if (round > 0) {
        EXPECT_EQ(taken, 0u) << "the blocks freed by the last round are reused";
      }
    }
  }
}

TEST(BulletBlockPoolTest, ASteadyWorldTakesNothingFromTheHeap) {
  Engine engine;
  GameObject* ground = engine.scene().CreateObject("ground");
  ground->AddComponent<PlaneCollider>();
  GameObject* zone = engine.scene().CreateObject("zone");
  zone->transform().SetPosition({0.0f, 0.5f, 0.0f});
  zone->AddComponent<BoxCollider>(Vec3(2.0f, 1.0f, 2.0f), true);
  GameObject* ball = engine.scene().CreateObject("ball");
  ball->transform().SetPosition({0.0f, 2.0f, 0.0f});
  ball->AddComponent<SphereCollider>(0.12f)->bounciness = 0.9f;
  auto* rb = ball->AddComponent<RigidBody>();
  rb->continuous = true;
  auto run = [&](int frames) {
    // The index restarts at 0 in each run and 400 is a multiple of 40, so both runs get the same
    // pushes at the same frames.
    for (int i = 0; i < frames; ++i) {
      if (i % 40 == 0) rb->SetVelocity({3.0f, 6.0f, -2.0f});  // in and out of the zone, bouncing
      if (i % 40 == 20) rb->SetVelocity({-3.0f, 6.0f, 2.0f});
      engine.RunFrame(GameTime::kFixedStep);
    }
  };
  run(400);  // the pool grows to what the world needs at its busiest
  {
    // The world made Bullet allocate through the pool: a large block is counted as the heap's.
    const uint64_t counted = BulletBlockPool::heapAllocations();
    // Without this probe the final equality would also hold for a counter that never moves. The
    // baseline is read after it, so its one allocation is not charged to the world.
    btAlignedFree(btAlignedAlloc(4096, 16));
    ASSERT_EQ(BulletBlockPool::heapAllocations(), counted + 1);
  }
  const uint64_t before = BulletBlockPool::heapAllocations();
  run(400);
  EXPECT_EQ(BulletBlockPool::heapAllocations(), before);
}

}  // namespace
}  // namespace engine
