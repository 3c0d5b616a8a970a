/*
 * These tests drive the camera through whole frames and compare its pose with values worked out
 * from the fixture's settings. Without a move request the camera takes the fixed view, built from
 * the noMove fields; with isMove or isMove_0 set it follows the target using distance and height.
 * Position eases toward its goal, so tests run many frames before checking it closely. Start
 * clears isMove, so a test that sets it directly or through a switch runs one frame first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "game/actors/camera_movement.h"
#include "game/actors/face_camera.h"

namespace {

using engine::Vec3;
using game::CameraMovement;

// Angles are compared through their shortest difference, so 359.9999 and 0 count as equal and -170
// matches 190.
void ExpectAngles(const Vec3& actual, const Vec3& expected) {
  EXPECT_NEAR(engine::DeltaAngle(actual.x, expected.x), 0.0f, 1e-3f) << "pitch " << actual.x;
  EXPECT_NEAR(engine::DeltaAngle(actual.y, expected.y), 0.0f, 1e-3f) << "yaw " << actual.y;
  EXPECT_NEAR(engine::DeltaAngle(actual.z, expected.z), 0.0f, 1e-3f) << "roll " << actual.z;
}

// A camera behind a player standing at the +z end, as in a match.
class CameraMovementTest : public ::testing::Test {
 protected:
  // The goals follow from these numbers. The fixed view rests at y = 0 + 9 and z = 9 - (-7) = 16;
  // the follow view at y = 0 + 3 and z = 9 - (-5) = 14.
  CameraMovementTest() {
    cameraObject = eng.scene().CreateObject("Main Camera");
    cameraObject->AddComponent<engine::Camera>();
    cam = cameraObject->AddComponent<CameraMovement>();
    cameraObject->transform().SetPosition({0.0f, 8.0f, 16.0f});
    player = eng.scene().CreateObject("Player");
    player->transform().SetPosition({0.0f, 0.0f, 9.0f});
    cam->distance = -5.0f;
    cam->height = 3.0f;
    cam->distance_noMove = -7.0f;
    cam->height_noMove = 9.0f;
    cam->smoothness = 0.2f;
    cam->rotationForce = 5.0f;
    cam->zoomHeightMultiplier = 1.3f;
    cam->camTarget = player;
  }

  void Run(int frames, double dt = 0.1) {
    for (int i = 0; i < frames; ++i) eng.RunFrame(dt);
  }
  engine::Transform& camera() { return cameraObject->transform(); }

  engine::Engine eng;
  engine::GameObject* cameraObject = nullptr;
  CameraMovement* cam = nullptr;
  engine::GameObject* player = nullptr;
};

// The target jumps sideways every frame, yet x must equal 0 exactly and the rotation must match
// exactly from the first frame on. Only height and depth are given a tolerance, checked after 4 s.
TEST_F(CameraMovementTest, FixedViewStaysOnCentreLineAtItsAngleWhereverTheTargetGoes) {
  const float xs[] = {2.5f, -3.0f, 0.7f, 4.0f};
  for (int i = 0; i < 40; ++i) {
    player->transform().SetPosition({xs[i % 4], 0.0f, 9.0f});
    Run(1);
    ASSERT_EQ(camera().position().x, 0.0f) << "frame " << i;
    EXPECT_EQ(camera().rotation(), engine::Euler(52.883f, 180.0f, 0.0f));
  }
  ExpectAngles(camera().eulerAngles(), {52.883f, 180.0f, 0.0f});
  EXPECT_NEAR(camera().position().y, 9.0f, 1e-3f);
  EXPECT_NEAR(camera().position().z, 16.0f, 1e-3f);
}

// The expected yaw is 180 + targetX * rotationForce: 180 + 2 * 5 = 190, and 180 - 1.5 * 10 = 165.
struct YawCase {
  float targetX;
  float rotationForce;
  bool requestedByCode;  // isMove rather than isMove_0
  float expectedYaw;     // as read back, in [0, 360)
};

TEST_F(CameraMovementTest, FollowViewTurnsWithTheTargetsSidewaysPosition) {
  const YawCase cases[] = {
      {2.0f, 5.0f, false, 190.0f},  // -170
      {0.0f, 5.0f, false, 180.0f},
      {-1.5f, 10.0f, true, 165.0f},
  };
  for (const YawCase& c : cases) {
    SCOPED_TRACE(c.targetX);
    // A fresh engine for each case keeps the eased position and the move flags of one case out of
    // the next.
    engine::Engine e;
    engine::GameObject* camObj = e.scene().CreateObject("Camera");
    auto* m = camObj->AddComponent<CameraMovement>();
    engine::GameObject* target = e.scene().CreateObject("Target");
    target->transform().SetPosition({c.targetX, 0.0f, 9.0f});
    m->camTarget = target;
    m->rotationForce = c.rotationForce;
    m->distance = -5.0f;
    m->height = 3.0f;
    e.RunFrame(0.1);
    // Start clears the code's request, as a match does; ask again as the player would.
    if (c.requestedByCode)
      m->isMove = true;
    else
      m->isMove_0 = true;
    for (int i = 0; i < 30; ++i) e.RunFrame(0.1);
    EXPECT_NEAR(engine::DeltaAngle(camObj->transform().eulerAngles().y, c.expectedYaw), 0.0f, 1e-3f);
    EXPECT_NEAR(camObj->transform().position().x, c.targetX, 0.05f);
    EXPECT_NEAR(camObj->transform().position().y, 3.0f, 0.05f);
    EXPECT_NEAR(camObj->transform().position().z, 14.0f, 0.05f);
  }
}

// Pitch climbs 4 degrees in each 0.1 s frame while it is below its minimum, and whole steps carry
// it past: 30, 34, 38, then it stays. Nothing lowers it again, which is why the steeper fixed
// angle survives the change of view.
TEST_F(CameraMovementTest, FollowViewPitchRisesPastItsMinimumAndNeverFalls) {
  cam->isMove_0 = true;
  camera().SetLocalEulerAngles({30.0f, 180.0f, 0.0f});
  const float expected[] = {34.0f, 38.0f, 38.0f, 38.0f, 38.0f};
  for (float pitch : expected) {
    Run(1);
    EXPECT_NEAR(camera().eulerAngles().x, pitch, 1e-3f);
  }

  // Coming from the fixed view's steeper angle, the follow view keeps it.
  cam->isMove_0 = false;
  Run(1);
  cam->isMove_0 = true;
  Run(5);
  EXPECT_NEAR(camera().eulerAngles().x, 52.883f, 1e-3f);
}

// Zooming in multiplies the stored height, 3.0 * 1.3 = 3.9, and zooming out undoes it. The field
// changes at once, while the camera needs the following frames to ease to the new height.
TEST_F(CameraMovementTest, ZoomScalesTheFollowHeightAndZoomingOutGivesItBack) {
  cam->isMove_0 = true;
  cam->Zoom(true);
  EXPECT_NEAR(cam->height, 3.9f, 1e-5f);
  Run(40);
  EXPECT_NEAR(camera().position().y, 3.9f, 1e-2f);

  cam->Zoom(false);
  EXPECT_NEAR(cam->height, 3.0f, 1e-5f);
  Run(40);
  EXPECT_NEAR(camera().position().y, 3.0f, 1e-2f);
}

TEST_F(CameraMovementTest, ShakeJittersForItsDurationAndNotAtAllForZero) {
  cam->SetEnabled(false);  // nothing pulls the camera back
  Run(1);
  const Vec3 start = camera().position();

  // A duration of zero must end before the first offset is applied, so the position is compared
  // exactly.
  cam->StartSequence(cam->Shake(0.0f, 1.0f));
  Run(3);
  EXPECT_EQ(camera().position(), start);

  // Frames of 0.1 s against 0.25 s: the start and the next two frames shake, then it ends.
  std::vector<Vec3> seen{camera().position()};
  cam->StartSequence(cam->Shake(0.25f, 0.5f));
  // Taken before any frame runs: the sequence's first step is carried out inside StartSequence, so
  // this sample already differs from the one before it.
  seen.push_back(camera().position());
  for (int i = 0; i < 4; ++i) {
    Run(1);
    seen.push_back(camera().position());
  }
  for (size_t i = 1; i < seen.size(); ++i) {
    const Vec3 step = seen[i] - seen[i - 1];
    // Steps 1 to 3 fall at 0, 0.1 and 0.2 s, all below 0.25; by 0.3 s the shake is over. The
    // strength limits each axis on its own, so the whole step may be longer than 0.5.
    if (i <= 3) {
      EXPECT_GT(glm::length(step), 0.0f) << "step " << i;
      for (int axis = 0; axis < 3; ++axis) EXPECT_LE(std::abs(step[axis]), 0.5f);
    } else {
      EXPECT_EQ(step, Vec3(0.0f)) << "step " << i;
    }
  }
}

// The switch has two phases: the new target is held for the 2 s given, then the old target is back
// for 1 s with the switch's smoothing still in force. Only after that do smoothing and isMove
// return, and with them the fixed view.
TEST_F(CameraMovementTest, SwitchFollowsTheNewTargetThenEasesBackAndRestores) {
  engine::GameObject* opponent = eng.scene().CreateObject("Opponent");
  opponent->transform().SetPosition({3.0f, 0.0f, -9.0f});
  constexpr double dt = 0.25;
  Run(1, dt);

  cam->SwitchTargetTemp(opponent, 2.0f, 0.5f);
  EXPECT_TRUE(cam->isMove);
  EXPECT_EQ(cam->camTarget, engine::Ref<engine::GameObject>(opponent));
  EXPECT_FLOAT_EQ(cam->smoothness, 0.5f);
  // The switch sets the follow angle immediately; no frame has run since the call.
  ExpectAngles(camera().localEulerAngles(), {16.673f, 180.0f, 0.0f});

  Run(7, dt);  // 1.75 s into the switch
  EXPECT_EQ(cam->camTarget, engine::Ref<engine::GameObject>(opponent));
  // The goal beside the opponent is x = 3 and z = -9 + 5 = -4. The bounds are loose because the
  // camera is still easing toward it.
  EXPECT_GT(camera().position().x, 2.0f);
  EXPECT_LT(camera().position().z, 0.0f);

  Run(1, dt);  // 2 s: back to the player, still eased with the switch's smoothing
  EXPECT_EQ(cam->camTarget, engine::Ref<engine::GameObject>(player));
  EXPECT_FLOAT_EQ(cam->smoothness, 0.5f);
  EXPECT_TRUE(cam->isMove);

  Run(3, dt);  // 2.75 s
  EXPECT_TRUE(cam->isMove);
  Run(1, dt);  // 3 s
  EXPECT_FLOAT_EQ(cam->smoothness, 0.2f);
  EXPECT_FALSE(cam->isMove);

  Run(40, dt);
  EXPECT_NEAR(camera().position().x, 0.0f, 1e-3f);
  ExpectAngles(camera().eulerAngles(), {52.883f, 180.0f, 0.0f});
}

// The second switch begins while the first one's target and smoothing are in place. Were it to
// save those as the values to restore, the camera would end on the opponent with 0.5; the scene's
// own player and 0.2 must come back instead.
TEST_F(CameraMovementTest, OverlappingSwitchesEndOnTheSceneTargetAndSmoothing) {
  engine::GameObject* opponent = eng.scene().CreateObject("Opponent");
  engine::GameObject* referee = eng.scene().CreateObject("Referee");
  constexpr double dt = 0.25;
  Run(1, dt);

  cam->SwitchTargetTemp(opponent, 2.0f, 0.5f);  // holds until 2 s, ends at 3 s
  Run(2, dt);
  cam->SwitchTargetTemp(referee, 2.0f, 0.8f);  // holds until 2.5 s, ends at 3.5 s

  Run(6, dt);  // 2 s: the first gives up its hold, the later one keeps its target
  EXPECT_EQ(cam->camTarget, engine::Ref<engine::GameObject>(referee));
  Run(2, dt);  // 2.5 s
  EXPECT_EQ(cam->camTarget, engine::Ref<engine::GameObject>(player));
  Run(2, dt);  // 3 s: the first has ended, the second still runs
  EXPECT_TRUE(cam->isMove);
  EXPECT_FLOAT_EQ(cam->smoothness, 0.8f);
  Run(2, dt);  // 3.5 s
  EXPECT_FALSE(cam->isMove);
  EXPECT_FLOAT_EQ(cam->smoothness, 0.2f);
  EXPECT_EQ(cam->camTarget, engine::Ref<engine::GameObject>(player));
}

// Each case asks for the follow view and, except for NoTarget, has a target well away from the
// camera, so any movement would show in the exact comparisons.
TEST_F(CameraMovementTest, CameraHoldsItsPoseWhenOffOrWithoutTarget) {
  enum class Why { Disabled, NoTarget, TargetRemoved };
  for (Why why : {Why::Disabled, Why::NoTarget, Why::TargetRemoved}) {
    SCOPED_TRACE(static_cast<int>(why));
    engine::Engine e;
    engine::GameObject* camObj = e.scene().CreateObject("Camera");
    auto* m = camObj->AddComponent<CameraMovement>();
    camObj->transform().SetPositionAndRotation({1.0f, 2.0f, 3.0f}, engine::Euler(10.0f, 170.0f, 0.0f));
    engine::GameObject* target = e.scene().CreateObject("Target");
    target->transform().SetPosition({2.0f, 0.0f, 9.0f});
    if (why != Why::NoTarget) m->camTarget = target;
    if (why == Why::Disabled) m->SetEnabled(false);
    m->isMove_0 = true;
    if (why == Why::TargetRemoved) {
      e.RunFrame(0.1);
      e.scene().Destroy(target);  // still followed in this frame, gone at its end
      e.RunFrame(0.1);
    }
    // The pose is recorded after the removal frames, because the camera still moves while the
    // target exists.
    const Vec3 pose = camObj->transform().position();
    const engine::Quat rotation = camObj->transform().rotation();

    for (int i = 0; i < 10; ++i) e.RunFrame(0.1);
    EXPECT_EQ(camObj->transform().position(), pose);
    EXPECT_EQ(camObj->transform().rotation(), rotation);
  }
}

// The disabled camera is created first and stands in another direction, so taking the first camera
// without regard to its enabled state would fail.
TEST(FaceCameraTest, TurnsTowardTheFirstEnabledCamera) {
  engine::Engine eng;
  engine::GameObject* off = eng.scene().CreateObject("Spare camera");
  off->AddComponent<engine::Camera>()->SetEnabled(false);
  off->transform().SetPosition({-20.0f, 0.0f, 0.0f});
  engine::GameObject* main = eng.scene().CreateObject("Main camera");
  main->AddComponent<engine::Camera>();
  main->transform().SetPosition({0.0f, 5.0f, 15.0f});

  engine::GameObject* sign = eng.scene().CreateObject("Sign");
  sign->AddComponent<game::FaceCamera>();
  sign->transform().SetPosition({3.0f, 1.0f, 0.0f});

  const Vec3 places[] = {{3.0f, 1.0f, 0.0f}, {-4.0f, 0.0f, 8.0f}};
  for (const Vec3& place : places) {
    sign->transform().SetPosition(place);
    eng.RunFrame(1.0 / 60);
    const Vec3 toCamera = glm::normalize(main->transform().position() - place);
    const Vec3 forward = sign->transform().forward();
    // Both vectors have length one, so a dot product of 1 means the sign's forward axis points
    // straight at the camera.
    EXPECT_NEAR(glm::dot(forward, toCamera), 1.0f, 1e-5f);
  }
}

}  // namespace
