#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/anim/animator_bool.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/image.h"

namespace engine {
namespace {

TEST(AnimatorTest, CountsTriggersAndKeepsTheLastValues) {
  Engine engine;
  auto* anim = engine.scene().CreateObject("character")->AddComponent<Animator>();
  EXPECT_EQ(anim->TriggerCount("Hit"), 0);
  EXPECT_EQ(anim->LastTriggerTime("Hit"), -1.0);
  EXPECT_FALSE(anim->GetBool("Run"));
  EXPECT_EQ(anim->GetInteger("Level"), 0);
  EXPECT_EQ(anim->GetFloat("Speed"), 0.0f);

  anim->SetTrigger("Hit");
  for (int i = 0; i < 30; ++i) engine.RunFrame(1.0 / 60.0);
  anim->SetTrigger("Hit");
  anim->ResetTrigger("Hit");  // a reset cancels the pending fire, not the count
  anim->SetTrigger("Win");
  anim->SetBool("Run", true);
  anim->SetBool("Run", true);
  anim->SetInteger("Level", 3);
  anim->SetInteger("Level", -1);
  anim->SetFloat("Speed", 0.25f);
  engine.RunFrame(1.0 / 60.0);

  EXPECT_EQ(anim->TriggerCount("Hit"), 2);
  EXPECT_EQ(anim->TriggerCount("Win"), 1);
  EXPECT_EQ(anim->lastTrigger(), "Win");
  EXPECT_NEAR(anim->lastTriggerTime(), 0.5, 1e-9);
  EXPECT_TRUE(anim->GetBool("Run"));
  EXPECT_NEAR(anim->BoolChangedAt("Run"), 0.5, 1e-9) << "setting the same value again is no change";
  EXPECT_EQ(anim->GetInteger("Level"), -1);
  EXPECT_EQ(anim->GetFloat("Speed"), 0.25f);
}

TEST(AnimatorTest, ManyParametersOfOneKindEachKeepTheirOwnValue) {
  Engine engine;
  auto* anim = engine.scene().CreateObject("character")->AddComponent<Animator>();
  // Two of the same length that differ only in their last character.
  const std::vector<std::string> names = {"A", "B", "Hand L", "Hand R", "E", "F", "G", "a name longer than fifteen"};
  for (size_t i = 0; i < names.size(); ++i) {
    anim->SetInteger(names[i], static_cast<int>(i) + 1);
    anim->SetFloat(names[i], 0.5f * static_cast<float>(i));
    anim->SetBool(names[i], i % 2 == 0);
    for (size_t n = 0; n <= i; ++n) anim->SetTrigger(names[i]);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(anim->GetInteger(names[i]), static_cast<int>(i) + 1);
    EXPECT_EQ(anim->GetFloat(names[i]), 0.5f * static_cast<float>(i));
    EXPECT_EQ(anim->GetBool(names[i]), i % 2 == 0);
    EXPECT_EQ(anim->TriggerCount(names[i]), static_cast<int>(i) + 1);
  }
  // Named last, after every other slot was taken: still starts from the default.
  anim->SetTrigger("H");
  EXPECT_EQ(anim->GetInteger("H"), 0);
  EXPECT_EQ(anim->GetFloat("H"), 0.0f);
  EXPECT_FALSE(anim->GetBool("H"));
  EXPECT_EQ(anim->TriggerCount("H"), 1);
  EXPECT_EQ(anim->TriggerCount("a name longer"), 0) << "a prefix is another name";
}

// A parameter kept by position must follow its caller from one controller to the next: to another
// animator whose parameters lie in another order, and to a new animator that took the slot of a
// removed one, beyond the parameters kept inside the list too.
TEST(AnimatorTest, ABooleanKeptByPositionFollowsEveryChangeOfController) {
  Engine engine;
  auto made = [&](std::vector<std::string> first) {
    auto* a = engine.scene().CreateObject("controller")->AddComponent<Animator>();
    for (const auto& name : first) a->SetBool(name, true);
    return a;
  };
  AnimatorBool show("Show");
  Animator* a = made({});
  Animator* b = made({"A", "B", "C", "D", "E", "Hide"});  // "Show" lands past the inline entries

  EXPECT_FALSE(show.Get(*a));
  show.Set(*a, true);
  EXPECT_TRUE(a->GetBool("Show"));
  EXPECT_FALSE(show.Get(*b)) << "another controller starts from its own default";
  show.Set(*b, true);
  show.Set(*b, false);
  EXPECT_TRUE(a->GetBool("Show"));
  EXPECT_FALSE(b->GetBool("Show"));
  for (const char* name : {"A", "B", "C", "D", "E", "Hide"}) EXPECT_TRUE(b->GetBool(name)) << name << " of b was touched";
  EXPECT_TRUE(show.Get(*a)) << "back to the first controller";

  // Set at 1/60 s; setting the same value again is no change, by position or by name.
  engine.RunFrame(1.0 / 60.0);
  show.Set(*a, true);
  EXPECT_EQ(a->BoolChangedAt("Show"), 0.0);
  show.Set(*a, false);
  EXPECT_NEAR(a->BoolChangedAt("Show"), 1.0 / 60.0, 1e-12);

  engine.scene().Destroy(&a->gameObject());
  engine.RunFrame(1.0 / 60.0);
  Animator* c = made({"X", "Y"});  // may reuse a's slot, with "Show" at another position
  EXPECT_FALSE(show.Get(*c));
  show.Set(*c, true);
  EXPECT_TRUE(c->GetBool("Show"));
  EXPECT_TRUE(c->GetBool("X") && c->GetBool("Y"));
  EXPECT_FALSE(b->GetBool("Show"));
}

// Lookups by a final type go by the component's type number, by a base class through the cast:
// both must answer the first component of that kind, and nothing for a kind the object lacks.
TEST(ComponentLookupTest, FinalTypesAndBaseClassesFindTheFirstOfTheirKind) {
  Engine engine;
  GameObject* go = engine.scene().CreateObject("thing");
  auto* renderer = go->AddComponent<MeshRenderer>();
  auto* sphere = go->AddComponent<SphereCollider>();
  auto* first = go->AddComponent<Animator>();
  go->AddComponent<BoxCollider>();
  go->AddComponent<Animator>();
  GameObject* other = engine.scene().CreateObject("other");
  other->AddComponent<Animator>();

  EXPECT_EQ(go->GetComponent<MeshRenderer>(), renderer);
  EXPECT_EQ(go->GetComponent<Animator>(), first);
  EXPECT_EQ(go->GetComponent<SphereCollider>(), sphere);
  EXPECT_EQ(go->GetComponent<Collider>(), sphere);
  EXPECT_EQ(go->GetComponent<Component>(), renderer);
  EXPECT_EQ(go->GetComponent<Image>(), nullptr);
  EXPECT_EQ(other->GetComponent<MeshRenderer>(), nullptr);
  EXPECT_EQ(other->GetComponent<Collider>(), nullptr);
}

TEST(MeshRendererTest, PerInstanceMaterialsAreCopiesOfTheSharedAssets) {
  Engine engine;
  const Color white{1, 1, 1, 1}, red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  MaterialRef shirt = MakeMaterial("Shirt", white);
  MaterialRef skin = MakeMaterial("Skin", white);
  auto* a = engine.scene().CreateObject("a")->AddComponent<MeshRenderer>(PrimitiveShape::Capsule, shirt);
  auto* b = engine.scene().CreateObject("b")->AddComponent<MeshRenderer>(PrimitiveShape::Capsule, shirt);
  a->SetSharedMaterials({shirt, skin, shirt});

  a->materials()[0]->color = red;
  a->materials()[2]->color = blue;
  b->material()->color = blue;
  EXPECT_EQ(shirt->color, white) << "the asset is untouched";
  EXPECT_EQ(skin->color, white);
  EXPECT_EQ(a->materials()[0]->color, red) << "the copy is made once and kept";
  EXPECT_EQ(a->materials()[2]->color, blue) << "a slot that repeats an asset has its own copy";
  EXPECT_EQ(a->materials()[1]->name, "Skin");
  EXPECT_NE(a->materials()[1], skin);
  EXPECT_EQ(b->material()->color, blue);
  EXPECT_NE(a->material(), b->material());

  // Assigning an asset again shows the asset; the next access copies it afresh.
  a->SetSharedMaterial(shirt);
  EXPECT_EQ(a->sharedMaterial(), shirt);
  a->material()->color = blue;
  EXPECT_EQ(shirt->color, white);
}

TEST(ImageTest, FillAmountIsKeptWithinZeroAndOne) {
  struct Case {
    float set, expected;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<Case> cases = {{0.4f, 0.4f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {-0.5f, 0.0f},
                                   {1.7f, 1.0f}, {inf, 1.0f},  {-inf, 0.0f},
                                   // A bar computed as 0 / 0 must not leave the range either.
                                   {std::nanf(""), 0.0f}};
  Engine engine;
  auto* image = engine.scene().CreateObject("bar")->AddComponent<Image>();
  EXPECT_EQ(image->fillAmount(), 1.0f);
  for (const auto& c : cases) {
    image->SetFillAmount(c.set);
    EXPECT_EQ(image->fillAmount(), c.expected) << "set " << c.set;
  }
}

}  // namespace
}  // namespace engine
