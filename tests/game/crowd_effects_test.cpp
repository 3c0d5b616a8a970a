// The finger trail and the referee.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/scene/engine.h"
#include "engine/ui/ui_rect.h"
#include "game/ambience/finger_trail.h"
#include "game/ambience/rotate_referee.h"
#include "game/match/ball.h"

namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

constexpr double kFrame = 1.0 / 60.0;

// The fixture keeps the rectangles in the same order as the trail's sprites, so index j names the
// same element in both. The pointers belong to the scene of the current engine.
class FingerTrailTest : public ::testing::Test {
 protected:
  void Make(int width, int height, int elements = 4) {
    engine::EngineOptions o;
    o.screenWidth = width;
    o.screenHeight = height;
    // Replacing the engine ends the objects of the previous one, so the old pointers are dropped
    // first. Tests call this before anything else, and may call it again for another screen size.
    rects.clear();
    eng = std::make_unique<engine::Engine>(o);
    GameObject* root = eng->scene().CreateObject("Finger trail");
    trail = root->AddComponent<game::FingerTrail>();
    for (int i = 0; i < elements; ++i) {
      GameObject* e = eng->scene().CreateObject("Trail", &root->transform());
      auto* r = e->AddComponent<engine::UiRect>(Vec2(0.0f), Vec2(0.0f), Vec2(40.0f));
      trail->sprites.push_back(r);
      rects.push_back(r);
    }
  }
  int Shown() const {
    int n = 0;
    for (auto* r : rects) n += r->gameObject().activeSelf();
    return n;
  }
  // The element's centre on the screen, in screen pixels.
  Vec2 OnScreen(const engine::UiRect* r) const {
    Vec2 min, extent;
    r->ScreenRect(eng->screen().width(), eng->screen().height(), min, extent);
    return min + extent * 0.5f;
  }

  std::unique_ptr<engine::Engine> eng;
  game::FingerTrail* trail = nullptr;
  std::vector<engine::UiRect*> rects;
};

// The index goes on counting held frames after all elements are out: by the sixth frame it is 6
// while only 4 are shown.
TEST_F(FingerTrailTest, RevealsOnePerHeldFrameAndEachTrailsTheOneBefore) {
  Make(540, 960);
  eng->RunFrame(kFrame);
  EXPECT_EQ(Shown(), 0);  // hidden from the start

  const Vec2 path[] = {{100, 200}, {110, 220}, {130, 260}, {160, 300}, {200, 350}, {250, 400}};
  for (int f = 0; f < 6; ++f) {
    if (f == 0)
      eng->input().QueuePointerDown(path[0]);
    else
      eng->input().QueuePointerMove(path[f]);
    eng->RunFrame(kFrame);
    SCOPED_TRACE(f);
    EXPECT_EQ(Shown(), std::min(f + 1, 4));
    EXPECT_EQ(trail->index(), f + 1);
    // Element j sits where the pointer was j frames ago.
    for (int j = 0; j <= std::min(f, 3); ++j) {
      // In the last frame, f = 5, element 0 is at path[5] and element 3 at path[2], which is (130,
      // 260).
      const Vec2 at = OnScreen(rects[static_cast<size_t>(j)]);
      EXPECT_NEAR(at.x, path[f - j].x, 1e-3f) << "element " << j;
      EXPECT_NEAR(at.y, path[f - j].y, 1e-3f) << "element " << j;
    }
  }

  eng->input().QueuePointerUp(path[5]);
  eng->RunFrame(kFrame);
  EXPECT_EQ(Shown(), 0);
  EXPECT_EQ(trail->index(), 0);

  // The next press starts again from the first element.
  eng->input().QueuePointerDown({500, 500});
  eng->RunFrame(kFrame);
  EXPECT_EQ(Shown(), 1);
  EXPECT_TRUE(rects[0]->gameObject().activeSelf());
}

// The three screens have different width to height ratios, so a conversion that suits only one
// shape would put the element away from the pointer.
TEST_F(FingerTrailTest, FollowsThePointerOnScreensOfOtherShapes) {
  for (Vec2 size : {Vec2(1080, 1920), Vec2(1440, 1440), Vec2(720, 1600)}) {
    SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
    Make(static_cast<int>(size.x), static_cast<int>(size.y));
    eng->input().QueuePointerDown({size.x * 0.3f, size.y * 0.7f});
    eng->RunFrame(kFrame);
    const Vec2 at = OnScreen(rects[0]);
    EXPECT_NEAR(at.x, size.x * 0.3f, 1e-2f);
    EXPECT_NEAR(at.y, size.y * 0.7f, 1e-2f);
  }
}

// The referee stands at x = 5 and height 1.6. The balls lie at other heights, so tilting toward
// one would show in the facing's y.
class RefereeTest : public ::testing::Test {
 protected:
  RefereeTest() {
    referee = eng.scene().CreateObject("Referee");
    referee->transform().SetPosition({5.0f, 1.6f, 0.0f});
    referee->AddComponent<game::RotateReferee>();
  }
  game::Ball* AddBall(Vec3 at, bool inactive) {
    GameObject* go = eng.scene().CreateObject("Ball");
    go->transform().SetPosition(at);
    auto* b = go->AddComponent<game::Ball>();
    b->inactive = inactive;
    return b;
  }
  Vec3 Facing() const { return referee->transform().forward(); }

  engine::Engine eng;
  GameObject* referee = nullptr;
};

TEST_F(RefereeTest, TurnsAboutTheVerticalTowardTheLastBallInPlay) {
  AddBall({0.0f, 3.0f, 5.0f}, false);
  AddBall({5.0f, 0.5f, -6.0f}, false);  // the last ball in play wins
  AddBall({5.0f, 9.0f, 8.0f}, true);    // its point is decided: ignored
  eng.RunFrame(kFrame);
  eng.RunFrame(kFrame);  // Ball::Start resets inactive on its first frame: set it again
  // The ball at height 9 is the only one above 8, which identifies it without a stored pointer.
  for (auto* b : eng.scene().FindObjectsOfType<game::Ball>())
    if (b->transform().position().y > 8.0f) b->inactive = true;
  eng.RunFrame(kFrame);
  // The chosen ball shares the referee's x and lies at z = -6, so the facing is (0, 0, -1). The
  // first ball would turn it toward -x and +z, the decided one toward +z.
  const Vec3 f = Facing();
  EXPECT_NEAR(f.x, 0.0f, 1e-4f);
  EXPECT_NEAR(f.y, 0.0f, 1e-4f);
  EXPECT_NEAR(f.z, -1.0f, 1e-4f);
  EXPECT_NEAR(referee->transform().up().y, 1.0f, 1e-4f);
}

// With the ball at the origin the referee looks along -x. The ball then moves to a place that
// would turn him to +z if it still counted.
TEST_F(RefereeTest, KeepsItsFacingWithNoBallInPlay) {
  game::Ball* b = AddBall({0.0f, 2.0f, 0.0f}, false);
  eng.RunFrame(kFrame);
  const Vec3 before = Facing();
  EXPECT_NEAR(before.x, -1.0f, 1e-4f);

  b->transform().SetPosition({5.0f, 1.0f, 6.0f});
  b->inactive = true;
  eng.RunFrame(kFrame);
  EXPECT_NEAR(glm::distance(Facing(), before), 0.0f, 1e-5f);

  eng.scene().Destroy(&b->gameObject());
  // A destroyed object is still there during the frame and goes at its end, so the second frame is
  // the first without a ball.
  eng.RunFrame(kFrame);
  eng.RunFrame(kFrame);
  EXPECT_NEAR(glm::distance(Facing(), before), 0.0f, 1e-5f);
}

}  // namespace
