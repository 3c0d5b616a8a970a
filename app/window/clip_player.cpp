/*
 * Turns the state of the scene's animators into what is drawn this frame: matrices and figure
 * poses for 3D objects, alpha, scale and tint for UI elements, and a field-of-view scale for
 * cameras. Update rebuilds these results, and the lookup methods read them until the next Update.
 * UI clips run on real time and detect changes by comparing the animator with a Track kept between
 * frames; 3D clips run on game time and use the times the animator itself records. Human figures
 * end in PoseFigure, which also fits the head and racket to the solved skeleton.
 */
#include "app/window/clip_player.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/animator.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_rect.h"
#include "app/window/stroke_pose.h"
#include "game/match/ball.h"

namespace app::window {

using engine::Animator;
using engine::GameObject;

namespace {

constexpr float kPi = 3.14159265358979f;

float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }
// Smoothstep: the slope is 0 at both ends, so joined movements do not jerk. 0.25 gives 0.0625 *
// 2.5 = 0.156.
float Smooth(float t) {
  t = Clamp01(t);
  return t * t * (3.0f - 2.0f * t);
}
// Overshoots a little before settling at 1: the pop of a pop-in.
float EaseOutBack(float t) {
  // Starts at 0, peaks at about 1.1 near t = 0.58 and ends at exactly 1.
  t = Clamp01(t);
  constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
  const float u = t - 1.0f;
  return 1.0f + c3 * u * u * u + c1 * u * u;
}

// Smooth interpolation through (time, value) keys; constant outside them.
float Keyframes(float t, std::initializer_list<std::pair<float, float>> keys) {
  // Needs at least one key, with times in rising order. The first pass compares the first key with
  // itself, but t is already past it, so there is no division by zero. Between (0, 20) and (0.18,
  // 150), t = 0.09 gives 85.
  auto prev = *keys.begin();
  if (t <= prev.first) return prev.second;
  for (const auto& k : keys) {
    if (t <= k.first) return prev.second + (k.second - prev.second) * Smooth((t - prev.first) / (k.first - prev.first));
    prev = k;
  }
  return prev.second;
}

// Puts the slot in the upper half and the generation in the lower, so a handle with the same slot
// but another generation gets a fresh track.
uint64_t KeyOf(engine::LifeHandle h) { return (static_cast<uint64_t>(h.slot) << 32) | h.generation; }

glm::mat4 RotateX(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), glm::vec3(1, 0, 0)); }
glm::mat4 RotateY(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), glm::vec3(0, 1, 0)); }
glm::mat4 RotateZ(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), glm::vec3(0, 0, 1)); }
glm::mat4 Translate(const glm::vec3& v) { return glm::translate(glm::mat4(1.0f), v); }
glm::mat4 Scale(float s) { return glm::scale(glm::mat4(1.0f), glm::vec3(s)); }

// Scale is applied first, then rotation, then translation.
glm::mat4 LocalMatrix(const engine::Transform& t) {
  return Translate(t.localPosition()) * glm::mat4_cast(t.localRotation()) * glm::scale(glm::mat4(1.0f), t.localScale());
}

float FlashDuration(const std::string& trigger) {
  if (trigger == "Countdown") return 3.0f;
  if (trigger == "Show") return 1.5f;
  if (trigger == "Effect") return 1.0f;
  if (trigger == "Hit") return 0.6f;
  return 1.2f;
}

}  // namespace

// Creates the entry when it is missing. Callers multiply onto `local`, so several steps of one
// frame add up on the same object.
ClipPlayer::Pose& ClipPlayer::PoseFor(const GameObject& object) { return poses_[&object]; }

const ClipPlayer::Pose* ClipPlayer::PoseOf(const GameObject& object) const {
  auto it = poses_.find(&object);
  return it == poses_.end() ? nullptr : &it->second;
}

// Figures are stored under their root, while the renderer may sit on a child such as "Body"; hence
// the second look, one level up.
const FigureRig::Pose* ClipPlayer::FigureOf(const GameObject& object) const {
  auto it = figures_.find(&object);
  if (it == figures_.end() && object.transform().parent()) it = figures_.find(&object.transform().parent()->gameObject());
  return it == figures_.end() ? nullptr : &it->second;
}

// The pose is recorded even when there is no "Body" renderer; only fitting the head and racket
// needs one. Both corrections multiply onto the pieces' existing poses, so calling this twice for
// one root in a frame would apply them twice.
void ClipPlayer::PoseFigure(const GameObject& root, const FigureRig::Pose& pose) {
  figures_[&root] = pose;
  const engine::Transform* body = root.transform().Find("Body");
  const auto* renderer = body ? body->gameObject().GetComponent<engine::MeshRenderer>() : nullptr;
  if (!renderer) return;
  const glm::mat4 figure = LocalMatrix(*body) * FigureRig::FigureFrame(*renderer);
  const FigureRig::Form form = FigureRig::FormOf(renderer->size);
  const FigureRig::Skeleton posed = FigureRig::Solve(pose, form);
  if (engine::Transform* head = root.transform().Find("Head")) {
    // The head pieces keep their own turn (the character looks at the ball) and ride on the
    // posed head joint.
    static const FigureRig::Skeleton kRest = FigureRig::Solve({}, FigureRig::Form::Standing);
    // The standing rest skeleton is solved once and shared; other forms are solved on each call.
    const FigureRig::Skeleton rest = form == FigureRig::Form::Standing ? kRest : FigureRig::Solve({}, form);
    // Carries a point from the root's space into the figure's, undoes the resting head joint,
    // applies the posed one and goes back. When both joints agree this is the identity and the
    // head stays put.
    const glm::mat4 moved = figure * posed.joints[FigureRig::kHead] * glm::inverse(rest.joints[FigureRig::kHead]) *
                            glm::inverse(figure);
    const glm::mat4 local = LocalMatrix(*head);
    Pose& hp = PoseFor(head->gameObject());
    // The head's own matrix times this result equals moved * local * the earlier pose, so the
    // movement acts in the root's space although it is stored in the head's.
    hp.local = glm::inverse(local) * moved * local * hp.local;
  }
  if (engine::Transform* racket = root.transform().Find("Racket")) {
    Pose& rp = PoseFor(racket->gameObject());
    // The inverse cancels the racket's own placement, so its position comes entirely from the
    // posed hand.
    rp.local = glm::inverse(LocalMatrix(*racket)) * figure * FigureRig::RacketInHand(posed) * rp.local;
  }
}

// Freezes the ball's place, in the figure's own axes, for the stroke that began at `at`. Later
// frames of the same stroke get the stored value, so the racket does not chase the ball after it
// has left. Only a new trigger time samples it again.
glm::vec3 ClipPlayer::AimOf(const GameObject& character, double at, uint64_t key) {
  Aim& aim = aims_[key];
  if (aim.at != at) {
    aim.at = at;
    // Without a ball, a swing aims out to the right at the hip.
    aim.ball = {0.9f, 0.9f, 0.5f};
    if (ballInPlay_) {
      const engine::Transform& t = character.transform();
      // The position is already subtracted, so only the rotation is undone; the figure's scale
      // plays no part.
      aim.ball = glm::inverse(glm::mat4_cast(t.rotation())) * glm::vec4(ball_ - t.position(), 1.0f);
    }
  }
  return aim.ball;
}

const ClipPlayer::UiState* ClipPlayer::UiOf(const GameObject& object) const {
  auto it = ui_.find(&object);
  return it == ui_.end() ? nullptr : &it->second;
}

// 1 leaves the camera's field of view as it is.
float ClipPlayer::FieldOfViewScale(const GameObject& cameraObject) const {
  auto it = fov_.find(&cameraObject);
  return it == fov_.end() ? 1.0f : it->second;
}

void ClipPlayer::Update(engine::Engine& eng) {
  poses_.clear();
  ui_.clear();
  figures_.clear();
  const game::Ball* ball = eng.scene().FindObjectOfType<game::Ball>();
  ballInPlay_ = ball != nullptr;
  // Has to be copied before ball_ is overwritten, since the difference between the two tells
  // whether the ball is approaching. With no ball, ball_ keeps its last value and ballInPlay_ says
  // not to use it.
  ballBefore_ = ball_;
  if (ball) ball_ = ball->transform().position();
  fov_.clear();
  const double now = eng.time().realTime();
  const double game = eng.time().time();
  // Marks are cleared here and set again for each animator found; tracks still unmarked after the
  // loop belong to animators that are gone and are erased.
  for (auto& [key, t] : tracks_) t.seen = false;
  // Inactive animators are observed too: a trigger fired on a hidden element must not look new
  // when the element is shown later.
  for (Animator* a : eng.scene().FindObjectsOfType<Animator>(true)) {
    const uint64_t key = KeyOf(a->lifeHandle());
    auto [it, inserted] = tracks_.try_emplace(key);
    Track& t = it->second;
    if (inserted) t.firstSeen = now;
    t.seen = true;
    const GameObject& go = a->gameObject();
    if (const auto* rect = go.GetComponent<engine::UiRect>()) {
      // An element covering at least 90 % of the design size both ways only fades in the popup,
      // bar, flash and hide clips; shrinking it would uncover the screen's edges.
      const bool fullScreen = rect->size.x >= 0.9f * engine::Screen::kDesignWidth &&
                              rect->size.y >= 0.9f * engine::Screen::kDesignHeight;
      UiState s;
      // EvaluateUi has to stay first in this condition: it updates the track even for an inactive
      // element, whose state is then not stored.
      if (EvaluateUi(t, *a, now, inserted, fullScreen, s) && a->isActiveAndEnabled()) ui_[&go] = s;
    } else if (a->isActiveAndEnabled()) {
      Evaluate3d(*a, game, key);
    }
  }
  std::erase_if(tracks_, [](const auto& kv) { return !kv.second.seen; });
  // Runs after the tracks are pruned, because it keeps just the aims whose track still exists.
  std::erase_if(aims_, [this](const auto& kv) { return !tracks_.contains(kv.first); });
  // Figures no clip moves (the shop's models, the umpire, the bracket portraits) stand and breathe.
  for (engine::MeshRenderer* r : eng.scene().FindObjectsOfType<engine::MeshRenderer>()) {
    // Fewer than four materials is taken as not being a figure. Figures posed by a clip above are
    // skipped, so the head and racket are not moved twice.
    if (r->sharedMaterials().size() < 4 || FigureOf(r->gameObject())) continue;
    const GameObject& body = r->gameObject();
    const engine::Transform* parent = body.transform().parent();
    // The pose goes to the parent when the mesh is its "Body" child, so that its head and racket
    // are found as well.
    const GameObject& root = body.name() == "Body" && parent ? parent->gameObject() : body;
    PoseFigure(root, FigureRig::Idle(static_cast<float>(game), FigureRig::IdlePhase(root)));
  }
}

// Follows whichever trigger fired last. The count is compared as well as the name, so the same
// trigger fired again restarts the clip.
void ClipPlayer::Observe(Track& t, const Animator& a, double now, bool firstSight) {
  const std::string& name = a.lastTrigger();
  if (name.empty()) return;
  const int count = a.TriggerCount(name);
  if (firstSight || name != t.lastTrigger || count != t.lastTriggerCount) {
    t.lastTrigger = name;
    t.lastTriggerCount = count;
    t.anyTriggerAt = now;
  }
}

double ClipPlayer::ObservedTrigger(Track& t, const Animator& a, const std::string& name, double now) {
  // A count already above 0 at first sight fired while the object was being made: it counts as now.
  const int count = a.TriggerCount(name);
  // A name not seen before starts at 0, so a trigger that has never fired causes no change and the
  // result stays -1, which callers read as never.
  int& seen = t.counts[name];
  if (count != seen) {
    seen = count;
    t.firedAt[name] = now;
  }
  auto at = t.firedAt.find(name);
  return at == t.firedAt.end() ? -1.0 : at->second;
}

// At first sight the change time is now, so an element that appears already switched on still
// plays its opening. boolEverTrue separates one never shown, which is hidden at once, from one
// that is closing and has to fade.
void ClipPlayer::ObserveBool(Track& t, const Animator& a, const std::string& name, double now, bool firstSight) {
  const bool v = a.GetBool(name);
  if (firstSight) {
    t.boolValue = v;
    t.boolEverTrue = v;
    t.boolChangedAt = now;
  } else if (v != t.boolValue) {
    t.boolValue = v;
    t.boolChangedAt = now;
    t.boolEverTrue = t.boolEverTrue || v;
  }
}

// Fills `out` for the element's clip set and returns false for an unknown set, so that no state is
// stored. A branch that leaves `out` untouched shows the element unchanged.
bool ClipPlayer::EvaluateUi(Track& t, const Animator& a, double now, bool firstSight, bool fullScreen, UiState& out) {
  const std::string& clip = a.clipSet;
  auto since = [now](double at) { return static_cast<float>(now - at); };

  if (clip == "popup" || clip == "bar") {
    const bool bar = clip == "bar";
    ObserveBool(t, a, bar ? "Active" : "Show", now, firstSight);
    const double maxAt = bar ? ObservedTrigger(t, a, "Max", now) : -1.0;
    const float age = since(t.boolChangedAt);
    if (t.boolValue) {
      out.alpha = Clamp01(age / 0.12f);
      // A popup grows from 0.35 of its size, passes full size and settles at 0.3 s; a bar starts
      // at 0.85 and takes 0.18 s.
      if (!fullScreen) out.scale = bar ? 0.85f + 0.15f * EaseOutBack(age / 0.18f) : 0.35f + 0.65f * EaseOutBack(age / 0.3f);
    } else if (!t.boolEverTrue) {
      out.hidden = true;
    } else {
      // Closing takes 0.15 s: halfway through, alpha is 0.5 and scale 0.9.
      const float k = Clamp01(age / 0.15f);
      out.hidden = k >= 1.0f;
      out.alpha = 1.0f - k;
      if (!fullScreen) out.scale = 1.0f - 0.2f * k;
    }
    // "Max" adds a fading highlight on top of the opening or closing, so it multiplies the scale
    // instead of setting it. After 0.15 s the tint is 0.375 and the extra scale 1.03.
    if (maxAt >= 0.0) {
      const float m = since(maxAt) / 0.3f;
      if (m < 1.0f) {
        out.tint = 0.75f * (1.0f - m);
        out.scale *= 1.0f + 0.06f * (1.0f - m);
      }
    }
    return true;
  }
  if (clip == "flash") {
    Observe(t, a, now, firstSight);
    if (t.anyTriggerAt < 0.0) {
      out.hidden = true;
      return true;
    }
    const float age = since(t.anyTriggerAt);
    const float duration = FlashDuration(t.lastTrigger);
    if (age >= duration) {
      out.hidden = true;
      return true;
    }
    // The product fades in over 0.1 s and out over the last 0.3 s. "Hit", 0.6 s long, is fully
    // opaque from 0.1 to 0.3 s.
    out.alpha = Clamp01(age / 0.1f) * Clamp01((duration - age) / 0.3f);
    if (!fullScreen) {
      out.scale = 0.3f + 0.7f * EaseOutBack(age / 0.32f);
      // A count-down beats once a second.
      if (t.lastTrigger == "Countdown") out.scale *= 1.0f + 0.08f * (1.0f - std::fmod(age, 1.0f));
    }
    return true;
  }
  if (clip == "hide") {
    const double at = ObservedTrigger(t, a, "Hide", now);
    // Until "Hide" has fired the element is shown unchanged; afterwards it fades and then stays
    // hidden.
    if (at < 0.0) return true;
    const float k = Clamp01(since(at) / 0.3f);
    out.hidden = k >= 1.0f;
    out.alpha = 1.0f - k;
    if (!fullScreen) out.scale = 1.0f + 0.1f * k;
    return true;
  }
  if (clip == "fade") {
    const double at = ObservedTrigger(t, a, "transition", now);
    // Works both ways: the cover starts opaque and clears within 0.45 s of first being seen, while
    // "transition" makes it opaque over 0.25 s and leaves it so.
    out.alpha = at >= 0.0 ? Clamp01(since(at) / 0.25f) : 1.0f - Clamp01(since(t.firstSeen) / 0.45f);
    out.hidden = out.alpha <= 0.001f;
    return true;
  }
  if (clip == "pulse") {
    Observe(t, a, now, firstSight);
    if (t.anyTriggerAt >= 0.0) {
      const float k = since(t.anyTriggerAt) / 0.4f;
      if (k < 1.0f) {
        // Half a sine wave: the size peaks at 1.45 after 0.2 s and is back to 1 when the pulse
        // ends.
        out.scale = 1.0f + 0.45f * std::sin(kPi * k);
        out.tint = 0.5f * (1.0f - k);
      }
    }
    return true;
  }
  if (clip == "fadeout") {
    const double at = ObservedTrigger(t, a, "Fade", now);
    if (at < 0.0) return true;
    const float k = Clamp01(since(at) / 0.35f);
    out.hidden = k >= 1.0f;
    out.alpha = 1.0f - k;
    return true;
  }
  if (clip == "title") {
    const float age = since(t.firstSeen);
    out.alpha = Clamp01(age / 0.2f);
    out.scale = 0.2f + 0.8f * EaseOutBack(age / 0.5f);
    if (a.GetBool("Won")) out.scale *= 1.0f + 0.05f * std::sin(static_cast<float>(now) * 5.0f);
    return true;
  }
  return false;
}

// One clip's evaluation: the animator, its object and its clocks.
struct ClipPlayer::ClipClock {
  // These are references, so the clock is valid only during the Evaluate3d call that builds it.
  const Animator& a;
  const GameObject& go;
  double gameTime;
  uint64_t key;
  float speed, now, clock, phase;
  // Clip seconds since `at`; a long time for never (a negative time).
  float Age(double at) const { return at < 0.0 ? 1e9f : static_cast<float>(gameTime - at) * speed; }
};

// A player or opponent: run, swing, serve and the reactions, posed on the figure.
void ClipPlayer::EvaluateCharacter(const ClipClock& c) {
  const Animator& a = c.a;
  const GameObject& go = c.go;
  const float clock = c.clock;
  const float phase = c.phase;
  const uint64_t key = c.key;
  auto age = [&c](double at) { return c.Age(at); };
  const bool moving = a.GetBool("Moving");
  const float sinceChange = age(a.BoolChangedAt("Moving"));
  // Blends running in and out over 0.15 clip seconds. With no recorded change the age is huge, so
  // the result is simply 1 or 0.
  const float run = moving ? Clamp01(sinceChange / 0.15f) : 1.0f - Clamp01(sinceChange / 0.15f);
  const float p = clock * 13.0f;
  const float stride = std::sin(p);
  float bob = std::abs(stride) * 0.07f * run;

  FigureRig::Pose f = FigureRig::Idle(clock, phase);
  // Run: legs and arms swing in opposition, knees lift, the chest leans a little into it.
  for (int i = 0; i < 2; ++i) {
    const float s = i == 0 ? stride : -stride;
    FigureRig::Leg& leg = f.legs[i];
    leg.swing = 38.0f * s * run;
    leg.knee = (15.0f + 45.0f * std::max(0.0f, -std::cos(p + (i == 0 ? 0.0f : kPi)))) * run;
    FigureRig::Arm& arm = f.arms[i];
    arm.raise += -32.0f * s * run;
    arm.elbow += (80.0f - arm.elbow) * run;
  }
  f.chestLean += 8.0f * run;
  f.chestTwist = 6.0f * stride * run;

  const double hitAt = a.LastTriggerTime("Hit right");
  const double serveAt = std::max(a.LastTriggerTime("Serve"), a.LastTriggerTime("Power serve"));
  const float hit = age(hitAt);
  const float serve = age(serveAt);
  // `serve` is the age of the later of the two serve triggers, so this holds when that one was the
  // power serve.
  const bool power = age(a.LastTriggerTime("Power serve")) <= serve;
  // A bar shot at a ball held high over the figure is a serve; one at a ball in the rally is
  // a stroke whose wind-up fills the 0.28 s before the ball leaves.
  constexpr float kBarStrike = 0.28f;
  // The more recent of hit and serve wins, and a serve counts for 0.9 clip seconds.
  const bool serving = serve < hit && serve < 0.9f;
  const glm::vec3 held = serving ? AimOf(go, serveAt, key) : glm::vec3(0.0f);
  // Height in the figure's own space. Without a ball the default aim is 0.9 high, so the serve is
  // played as a stroke.
  const bool overhead = serving && held.y > 1.6f;
  if (hit < serve && hit < StrokePose::kDone) {
    // The trigger fires as the ball is struck, so the racket is at the ball (where it was
    // when the trigger was seen) in the first frame, then follows through.
    StrokePose::Swing(f, AimOf(go, hitAt, key), hit);
  } else if (serving && !overhead) {
    // Time relative to the strike, negative before it: 0.1 s into the serve it is -0.18. The
    // wind-up reaches its full amount just as the swing-in begins, so the two join without a jump.
    const float toStrike = serve - kBarStrike;
    if (toStrike < -StrokePose::kSwingIn)
      StrokePose::WindUp(f, held, serve / (kBarStrike - StrokePose::kSwingIn));
    else
      StrokePose::Swing(f, held, toStrike);
  } else if (!serving && ballInPlay_) {
    // A ball on its way to the figure: the racket goes back on its side as it comes.
    const engine::Transform& t = go.transform();
    // Both ball positions go through this frame's matrix, so the figure's own movement is not
    // mistaken for the ball approaching.
    const glm::mat4 toLocal = glm::inverse(Translate(t.position()) * glm::mat4_cast(t.rotation()));
    const glm::vec3 coming = toLocal * glm::vec4(ball_, 1.0f);
    const glm::vec3 before = toLocal * glm::vec4(ballBefore_, 1.0f);
    // Approaching means a falling z. The wind-up begins 5.5 units ahead, is half done at 3.75 and
    // complete at 2, then fades out from z = 0 to -0.6 as the ball passes.
    if (coming.z < before.z - 1e-4f)
      StrokePose::WindUp(f, coming, Clamp01((5.5f - coming.z) / 3.5f) * Clamp01((coming.z + 0.6f) / 0.6f));
  } else if (overhead) {
    // Serve: the left hand tosses, the racket drops behind the back, strikes at full stretch
    // over the head when the ball leaves (0.28 s) and follows through across the front.
    FigureRig::Arm& r = f.arms[0];
    FigureRig::Arm& l = f.arms[1];
    // Full weight until 0.65 s, then down to 0 at 0.9 s, where `serving` ends. The arms thus
    // return to the idle or running pose without a snap.
    const float w = 1.0f - Clamp01((serve - 0.65f) / 0.25f);
    // Adding (key - current) * w moves the joint toward the key by the share w; at w = 0 it stays
    // as it was.
    r.raise += (Keyframes(serve, {{0.0f, 20.0f}, {0.18f, 150.0f}, {0.28f, 175.0f}, {0.5f, 40.0f}, {0.65f, 20.0f}}) -
                r.raise) * w;
    r.elbow += (Keyframes(serve, {{0.0f, 60.0f}, {0.18f, 120.0f}, {0.28f, 5.0f}, {0.5f, 20.0f}, {0.65f, 60.0f}}) -
                r.elbow) * w;
    r.spread += Keyframes(serve, {{0.0f, 0.0f}, {0.18f, 25.0f}, {0.28f, 10.0f}, {0.5f, 0.0f}}) * w;
    r.sweep += Keyframes(serve, {{0.28f, 0.0f}, {0.5f, 45.0f}, {0.65f, 10.0f}}) * w;
    l.raise += (Keyframes(serve, {{0.0f, 30.0f}, {0.15f, 165.0f}, {0.3f, 150.0f}, {0.5f, 30.0f}}) - l.raise) * w;
    l.elbow *= 1.0f - 0.8f * w;
    // Not weighted by w, because its own last key already brings the lean back to 0.
    f.chestLean += Keyframes(serve, {{0.0f, 0.0f}, {0.18f, -12.0f}, {0.3f, 6.0f}, {0.5f, 14.0f}, {0.75f, 0.0f}});
    f.headNod += -20.0f * std::sin(kPi * Clamp01(serve / 0.4f));
    // The crouch lasts 0.2 s and is deepest at 0.1 s. The jump of a power serve runs from 0.14 to
    // 0.44 s, so it peaks close to the strike.
    const float crouch = std::sin(kPi * Clamp01(serve / 0.2f));
    for (FigureRig::Leg& leg : f.legs) leg.knee += 25.0f * crouch;
    bob -= 0.05f * crouch;
    // A power serve jumps into the ball.
    if (power) bob += 0.3f * std::sin(kPi * Clamp01((serve - 0.14f) / 0.3f));
  }
  Pose& root = PoseFor(go);
  root.local = root.local * Translate({0.0f, bob, 0.0f});
  PoseFigure(go, f);
  return;
}

// The results scene's dances, one of eight by "Type".
void ClipPlayer::EvaluateDance(const ClipClock& c) {
  const Animator& a = c.a;
  const GameObject& go = c.go;
  const float clock = c.clock;
  const float phase = c.phase;
  // The dance controller may sit on an empty child of the dancer: the dancer moves.
  const GameObject* target = &go;
  if (!go.GetComponent<engine::MeshRenderer>() && go.transform().parent()) target = &go.transform().parent()->gameObject();
  // Out-of-range types are clamped, so 12 dances as 7, the default case.
  const int type = std::clamp(a.GetInteger("Type"), 0, 7);
  const float t = clock;
  const float beat = std::sin(t * 6.0f);
  glm::mat4 body(1.0f);
  FigureRig::Pose f = FigureRig::Idle(t, phase);
  FigureRig::Arm& r = f.arms[0];
  FigureRig::Arm& l = f.arms[1];
  switch (type) {
    case 0:  // no dance chosen: disbelief, hands on the head, the head shaking slowly
      r = {110.0f, 70.0f, 10.0f, 125.0f};
      l = r;
      f.headTurn = 18.0f * std::sin(t * 2.2f);
      f.headNod = 12.0f;
      f.chestLean = 8.0f + 3.0f * std::sin(t * 1.5f);
      break;
    case 1:  // hops with the racket waving overhead
      body = Translate({0.0f, std::abs(beat) * 0.35f, 0.0f});
      r = {170.0f, 10.0f + 20.0f * beat, 0.0f, 10.0f};
      l = {20.0f, 40.0f, 0.0f, 30.0f};
      for (FigureRig::Leg& leg : f.legs) leg.knee = 30.0f * (1.0f - std::abs(beat));
      break;
    case 2:  // spins on the spot, arms swung out low
      body = Translate({0.0f, std::abs(std::sin(t * 8.0f)) * 0.08f, 0.0f}) * RotateY(t * 290.0f);
      r = {15.0f, 55.0f, 25.0f, 35.0f + 15.0f * beat};
      l = r;
      break;
    case 3:  // sways side to side, arms up
      body = Translate({0.0f, std::abs(std::sin(t * 5.0f)) * 0.1f, 0.0f});
      f.chestSide = 14.0f * std::sin(t * 5.0f);
      r = {150.0f, 20.0f + 15.0f * std::sin(t * 5.0f), 0.0f, 20.0f};
      l = {150.0f, 20.0f - 15.0f * std::sin(t * 5.0f), 0.0f, 20.0f};
      break;
    case 4:  // racket guitar
      f.chestLean = -10.0f;
      body = Translate({0.0f, 0.05f * std::abs(std::sin(t * 9.0f)), 0.0f});
      r = {40.0f, 10.0f, 70.0f, 60.0f + 15.0f * std::sin(t * 14.0f)};
      l = {70.0f, 0.0f, 40.0f, 30.0f};
      f.headNod = 15.0f * std::abs(std::sin(t * 9.0f));
      break;
    case 5:  // squats, arms forward
      // 0.5 - 0.5 * cos runs from 0 to 1 and back. Body, legs and arms share it so that they move
      // together: at the bottom the body is 0.2 lower, with the hips at 45 and the knees at 80
      // degrees.
      body = Translate({0.0f, -0.2f * (0.5f - 0.5f * std::cos(t * 6.0f)), 0.0f});
      for (FigureRig::Leg& leg : f.legs) {
        leg.swing = 45.0f * (0.5f - 0.5f * std::cos(t * 6.0f));
        leg.knee = 80.0f * (0.5f - 0.5f * std::cos(t * 6.0f));
      }
      r = {90.0f * (0.5f - 0.5f * std::cos(t * 6.0f)), 0.0f, 0.0f, 10.0f};
      l = r;
      break;
    case 6:  // nods to the beat, fists pumping
      f.headNod = 20.0f * (0.5f + 0.5f * std::sin(t * 9.0f));
      r = {60.0f + 40.0f * (0.5f + 0.5f * std::sin(t * 9.0f)), 20.0f, 0.0f, 100.0f};
      l = {60.0f + 40.0f * (0.5f - 0.5f * std::sin(t * 9.0f)), 20.0f, 0.0f, 100.0f};
      break;
    default:  // shuffles sideways, racket overhead
      body = Translate({0.5f * std::sin(t * 3.0f), 0.06f * std::abs(beat), 0.0f});
      f.chestSide = 8.0f * beat;
      r = {160.0f, 0.0f, 30.0f * std::sin(t * 3.0f), 20.0f};
      l = {30.0f, 30.0f, 0.0f, 60.0f};
      f.legs[0].swing = 20.0f * beat;
      f.legs[1].swing = -20.0f * beat;
      break;
  }
  // The movement and the figure's pose have to go to the same object, since the controller may sit
  // on a child.
  Pose& root = PoseFor(*target);
  root.local = root.local * body;
  PoseFigure(*target, f);
  return;
}

// A spectator: fidgets by body variant, cheers and sighs.
void ClipPlayer::EvaluateCrowd(const ClipClock& c) {
  const Animator& a = c.a;
  const GameObject& go = c.go;
  const float clock = c.clock;
  const float phase = c.phase;
  auto age = [&c](double at) { return c.Age(at); };
  const int type = a.GetInteger("Type");
  const float cheer = age(a.LastTriggerTime("Cheer"));
  const float sad = age(a.LastTriggerTime("Sad"));
  // Idle: each body variant fidgets at its own rate.
  const float rate = 1.6f + 0.35f * static_cast<float>(type % 5);
  glm::mat4 m = Translate({0.0f, 0.02f * std::sin(clock * rate + phase), 0.0f}) *
                RotateY(4.0f * std::sin(clock * rate * 0.5f + phase));
  constexpr float kCheer = 1.6f, kSad = 1.8f;
  FigureRig::Pose f;
  f.arms[0] = f.arms[1] = {25.0f + 5.0f * std::sin(clock * rate + phase), 0.0f, 10.0f, 50.0f};
  // The more recent reaction wins, so a sigh triggered during a cheer cuts it short.
  if (cheer < sad && cheer < kCheer) {
    const float blend = a.GetFloat("CheeringType");
    // The blend picks 2 to 4 jumps: 0.5 gives 3, each 0.29 high. Rounding to a whole number lands
    // the last jump on the ground exactly when the cheer ends.
    const float jumps = 2.0f + std::round(blend * 2.0f);
    const float height = 0.18f + 0.22f * blend;
    const float y = height * std::abs(std::sin(kPi * jumps * cheer / kCheer));
    m = m * Translate({0.0f, y, 0.0f}) * RotateZ(10.0f * std::sin(cheer * 14.0f) * (1.0f - cheer / kCheer));
    // Both arms thrown up and waving.
    const float up = std::sin(kPi * Clamp01(cheer / 0.25f) * 0.5f) * (1.0f - Clamp01((cheer - kCheer + 0.3f) / 0.3f));
    for (int i = 0; i < 2; ++i) {
      const float wave = std::sin(cheer * 16.0f + (i == 0 ? 0.0f : kPi));
      f.arms[i] = {25.0f + 140.0f * up, (15.0f + 15.0f * wave) * up, 0.0f, 50.0f * (1.0f - up) + 15.0f * up};
    }
  } else if (sad < kSad) {
    const float blend = a.GetFloat("SadType");
    // Rises from 0 to 1 at 0.9 s and returns to 0, so the slump starts and ends in the idle pose.
    // At its peak the lean is 14 degrees for blend 0 and 26 for blend 1.
    const float env = std::sin(kPi * Clamp01(sad / kSad));
    m = m * Translate({0.0f, -0.06f * env, 0.0f}) * RotateX(-(14.0f + 12.0f * blend) * env) *
        RotateY(12.0f * std::sin(sad * 10.0f) * env * (1.0f - blend * 0.5f));
    // Disbelief: the hands go to the head.
    for (FigureRig::Arm& arm : f.arms) {
      arm.raise += (150.0f - arm.raise) * env;
      arm.spread += 40.0f * env;
      arm.elbow += (140.0f - arm.elbow) * env;
    }
  }
  PoseFigure(go, f);
  Pose& p = PoseFor(go);
  p.local = p.local * m;
  return;
}

// Chooses the evaluation by clip set. A set not named here leaves the object without a pose.
void ClipPlayer::Evaluate3d(const Animator& a, double gameTime, uint64_t key) {
  const std::string& clip = a.clipSet;
  const GameObject& go = a.gameObject();
  const float speed = a.speed;
  const auto now = static_cast<float>(gameTime);
  const float clock = now * speed;
  // A per-object phase, so that neighbours do not move in step.
  const float phase = static_cast<float>((key * 2654435761ULL) % 1000ULL) * 0.00628f;
  // The phase lies between 0 and about 6.27, nearly a full turn, and depends only on the key, so
  // it stays the same from frame to frame.
  const ClipClock c{a, go, gameTime, key, speed, now, clock, phase};
  auto age = [&c](double at) { return c.Age(at); };

  if (clip == "character") return EvaluateCharacter(c);
  if (clip == "dance") return EvaluateDance(c);
  if (clip == "crowd") return EvaluateCrowd(c);
  if (clip == "eyes") {
    // A blink every few seconds, each pair of eyes at its own moment.
    if (std::fmod(clock + phase * 3.0f, 3.4f) < 0.12f) {
      Pose& p = PoseFor(go);
      // Flattens the eyes to 15 % of their height for 0.12 of every 3.4 clip seconds.
      p.local = p.local * glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 0.15f, 1.0f));
    }
    return;
  }
  if (clip == "ring") {
    if (!a.GetBool("Paused")) {
      Pose& p = PoseFor(go);
      p.local = p.local * Scale(1.0f + 0.08f * std::sin(now * 7.0f));
    }
    return;
  }
  if (clip == "ball") {
    const float g = age(a.LastTriggerTime("Grow"));
    // A ball that never grew has a huge age and is left alone; otherwise it swells to 1.6 times
    // its size and back within 0.35 clip seconds.
    if (g < 0.35f) {
      Pose& p = PoseFor(go);
      p.local = p.local * Scale(1.0f + 0.6f * std::sin(kPi * g / 0.35f));
    }
    return;
  }
  if (clip == "popup") {
    Pose& p = PoseFor(go);
    // Unlike the UI popup, this one vanishes at once, with no closing animation.
    if (!a.GetBool("Show")) {
      p.hidden = true;
      return;
    }
    // Grows from half size over 0.25 clip seconds; the 4 % sway on top runs on unscaled game time
    // and goes on while it is shown.
    const float s = 0.5f + 0.5f * EaseOutBack(age(a.BoolChangedAt("Show")) / 0.25f);
    p.local = p.local * Scale(s * (1.0f + 0.04f * std::sin(now * 5.0f)));
    return;
  }
  if (clip == "flash") {
    const float f = age(a.lastTriggerTime());
    if (f < 0.35f) {
      Pose& p = PoseFor(go);
      p.local = p.local * Scale(1.0f + 0.35f * std::sin(kPi * f / 0.35f));
    }
    return;
  }
  if (clip == "hide") {
    // No duration is tested, so the object stays hidden in later frames as well.
    if (a.LastTriggerTime("Hide") >= 0.0) PoseFor(go).hidden = true;
    return;
  }
  if (clip == "zoom") {
    const double at = a.LastTriggerTime("zoom");
    // Narrows the view to 0.7 over 0.6 clip seconds, passing 0.85 halfway, and holds it there.
    // Before the trigger there is no entry, and FieldOfViewScale returns 1.
    if (at >= 0.0) fov_[&go] = 1.0f - 0.3f * Smooth(age(at) / 0.6f);
    return;
  }
}

}  // namespace app::window
