#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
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
