#include <gtest/gtest.h>

#include "engine/scene/engine.h"

namespace engine {
namespace {

// Counts its Start; lives on objects that begin inactive.
class Starter final : public Component {
 public:
  void Start() override { ++starts; }
  int starts = 0;
};

// What is active is cached and re-derived only after a change; every kind of change must show at
// once: a parent's flag, a new parent, a removed parent, an enabled flag.
TEST(ActivationCacheTest, ChangesOfFlagsAndParentsShowAtOnceAndStartWaitingComponents) {
  Engine engine;
  Scene& scene = engine.scene();
  GameObject* root = scene.CreateObject("root");
  GameObject* child = scene.CreateObject("child", &root->transform());
  GameObject* other = scene.CreateObject("other");
  auto* starter = child->AddComponent<Starter>();
  root->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  for (int i = 0; i < 5; ++i) engine.RunFrame(1.0 / 60.0);
  EXPECT_EQ(starter->starts, 0) << "an inactive component does not start";

  child->transform().SetParent(&other->transform());  // moved under an active parent
  EXPECT_TRUE(child->activeInHierarchy());
  engine.RunFrame(1.0 / 60.0);
  EXPECT_EQ(starter->starts, 1);

  other->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  other->SetActive(true);
  EXPECT_TRUE(child->activeInHierarchy());

  // A disabled component waits through quiet frames and starts in the frame after it is enabled.
  GameObject* late = scene.CreateObject("late");
  auto* waiting = late->AddComponent<Starter>();
  waiting->SetEnabled(false);
  for (int i = 0; i < 5; ++i) engine.RunFrame(1.0 / 60.0);
  EXPECT_EQ(waiting->starts, 0);
  waiting->SetEnabled(true);
  engine.RunFrame(1.0 / 60.0);
  EXPECT_EQ(waiting->starts, 1);

  // A child whose inactive parent is removed reads its own flag again once detached.
  GameObject* parent = scene.CreateObject("parent");
  GameObject* kept = scene.CreateObject("kept", &parent->transform());
  parent->SetActive(false);
  EXPECT_FALSE(kept->activeInHierarchy());
  kept->transform().SetParent(nullptr);
  scene.Destroy(parent);
  engine.RunFrame(1.0 / 60.0);
  EXPECT_TRUE(kept->activeInHierarchy());
}

}  // namespace
}  // namespace engine
