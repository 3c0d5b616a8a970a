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

namespace app::window {

using engine::Animator;
using engine::GameObject;

namespace {

constexpr float kPi = 3.14159265358979f;

float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }
float Smooth(float t) {
  t = Clamp01(t);
  return t * t * (3.0f - 2.0f * t);
}
// Overshoots a little before settling at 1: the pop of a pop-in.
float EaseOutBack(float t) {
  t = Clamp01(t);
  constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
  const float u = t - 1.0f;
  return 1.0f + c3 * u * u * u + c1 * u * u;
}

// Smooth interpolation through (time, value) keys; constant outside them.
float Keyframes(float t, std::initializer_list<std::pair<float, float>> keys) {
  auto prev = *keys.begin();
  if (t <= prev.first) return prev.second;
  for (const auto& k : keys) {
    if (t <= k.first) return prev.second + (k.second - prev.second) * Smooth((t - prev.first) / (k.first - prev.first));
    prev = k;
  }
  return prev.second;
}

uint64_t KeyOf(engine::LifeHandle h) { return (static_cast<uint64_t>(h.slot) << 32) | h.generation; }

glm::mat4 RotateX(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), glm::vec3(1, 0, 0)); }
glm::mat4 RotateY(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), glm::vec3(0, 1, 0)); }
glm::mat4 RotateZ(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), glm::vec3(0, 0, 1)); }
glm::mat4 Translate(const glm::vec3& v) { return glm::translate(glm::mat4(1.0f), v); }
glm::mat4 Scale(float s) { return glm::scale(glm::mat4(1.0f), glm::vec3(s)); }

glm::mat4 LocalMatrix(const engine::Transform& t) {
  return Translate(t.localPosition()) * glm::mat4_cast(t.localRotation()) * glm::scale(glm::mat4(1.0f), t.localScale());
}

// The pose, in a child's own frame, that turns it by `rotation` about `pivot` of its parent's
// frame (an arm swinging about the shoulder).
glm::mat4 AboutParentPoint(const engine::Transform& child, const glm::vec3& pivot, const glm::mat4& rotation) {
  const glm::mat4 local = LocalMatrix(child);
  return glm::inverse(local) * Translate(pivot) * rotation * Translate(-pivot) * local;
}

// Where the racket arm turns: above the hand and halfway to the body's centre line.
glm::vec3 Shoulder(const engine::Transform& racket) {
  const glm::vec3 hand = racket.localPosition();
  return {hand.x * 0.45f, hand.y + 0.38f, 0.0f};
}

float FlashDuration(const std::string& trigger) {
  if (trigger == "Countdown") return 3.0f;
  if (trigger == "Show") return 1.5f;
  if (trigger == "Effect") return 1.0f;
  if (trigger == "Hit") return 0.6f;
  return 1.2f;
}

}  // namespace

ClipPlayer::Pose& ClipPlayer::PoseFor(const GameObject& object) { return poses_[&object]; }

const ClipPlayer::Pose* ClipPlayer::PoseOf(const GameObject& object) const {
  auto it = poses_.find(&object);
  return it == poses_.end() ? nullptr : &it->second;
}

const ClipPlayer::UiState* ClipPlayer::UiOf(const GameObject& object) const {
  auto it = ui_.find(&object);
  return it == ui_.end() ? nullptr : &it->second;
}

float ClipPlayer::FieldOfViewScale(const GameObject& cameraObject) const {
  auto it = fov_.find(&cameraObject);
  return it == fov_.end() ? 1.0f : it->second;
}

void ClipPlayer::Update(engine::Engine& eng) {
  poses_.clear();
  ui_.clear();
  fov_.clear();
  const double now = eng.time().realTime();
  const double game = eng.time().time();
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
      const bool fullScreen = rect->size.x >= 0.9f * engine::Screen::kDesignWidth &&
                              rect->size.y >= 0.9f * engine::Screen::kDesignHeight;
      UiState s;
      if (EvaluateUi(t, *a, now, inserted, fullScreen, s) && a->isActiveAndEnabled()) ui_[&go] = s;
    } else if (a->isActiveAndEnabled()) {
      Evaluate3d(*a, game, key);
    }
  }
  std::erase_if(tracks_, [](const auto& kv) { return !kv.second.seen; });
}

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
  int& seen = t.counts[name];
  if (count != seen) {
    seen = count;
    t.firedAt[name] = now;
  }
  auto at = t.firedAt.find(name);
  return at == t.firedAt.end() ? -1.0 : at->second;
}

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
      if (!fullScreen) out.scale = bar ? 0.85f + 0.15f * EaseOutBack(age / 0.18f) : 0.35f + 0.65f * EaseOutBack(age / 0.3f);
    } else if (!t.boolEverTrue) {
      out.hidden = true;
    } else {
      const float k = Clamp01(age / 0.15f);
      out.hidden = k >= 1.0f;
      out.alpha = 1.0f - k;
      if (!fullScreen) out.scale = 1.0f - 0.2f * k;
    }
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
    if (at < 0.0) return true;
    const float k = Clamp01(since(at) / 0.3f);
    out.hidden = k >= 1.0f;
    out.alpha = 1.0f - k;
    if (!fullScreen) out.scale = 1.0f + 0.1f * k;
    return true;
  }
  if (clip == "fade") {
    const double at = ObservedTrigger(t, a, "transition", now);
    out.alpha = at >= 0.0 ? Clamp01(since(at) / 0.25f) : 1.0f - Clamp01(since(t.firstSeen) / 0.45f);
    out.hidden = out.alpha <= 0.001f;
    return true;
  }
  if (clip == "pulse") {
    Observe(t, a, now, firstSight);
    if (t.anyTriggerAt >= 0.0) {
      const float k = since(t.anyTriggerAt) / 0.4f;
      if (k < 1.0f) {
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

void ClipPlayer::Evaluate3d(const Animator& a, double gameTime, uint64_t key) {
  const std::string& clip = a.clipSet;
  const GameObject& go = a.gameObject();
  const float speed = a.speed;
  const auto now = static_cast<float>(gameTime);
  const float clock = now * speed;
  auto age = [&](double at) { return at < 0.0 ? 1e9f : static_cast<float>(gameTime - at) * speed; };
  // A per-object phase, so that neighbours do not move in step.
  const float phase = static_cast<float>((key * 2654435761ULL) % 1000ULL) * 0.00628f;

  if (clip == "character") {
    const bool moving = a.GetBool("Moving");
    const float sinceChange = age(a.BoolChangedAt("Moving"));
    const float run = moving ? Clamp01(sinceChange / 0.15f) : 1.0f - Clamp01(sinceChange / 0.15f);
    const float p = clock * 13.0f;
    float bob = std::abs(std::sin(p)) * 0.09f * run + 0.015f * std::sin(clock * 4.0f + phase) * (1.0f - run);
    const float lean = 9.0f * run;
    const float sway = std::sin(p) * 4.0f * run;

    const float hit = age(a.LastTriggerTime("Hit right"));
    const float serve = std::min(age(a.LastTriggerTime("Serve")), age(a.LastTriggerTime("Power serve")));
    const bool power = age(a.LastTriggerTime("Power serve")) <= serve;
    float racketYaw = 0.0f, racketTilt = 0.0f, racketLift = 0.0f;
    if (hit < serve && hit < 0.55f) {
      // Forehand: back, through the ball, across the body, back to rest.
      racketYaw = Keyframes(hit, {{0.0f, 0.0f}, {0.1f, 70.0f}, {0.3f, -115.0f}, {0.55f, 0.0f}});
      racketTilt = Keyframes(hit, {{0.0f, 0.0f}, {0.12f, -55.0f}, {0.35f, -60.0f}, {0.55f, 0.0f}});
    } else if (serve < 0.8f) {
      // Serve: the racket rises behind the head, strikes at the top (the ball leaves at 0.28 s)
      // and follows through in front.
      racketLift = Keyframes(serve, {{0.0f, 0.0f}, {0.2f, 150.0f}, {0.3f, 205.0f}, {0.48f, 300.0f}, {0.8f, 360.0f}});
      if (power) bob += 0.25f * std::sin(kPi * Clamp01((serve - 0.12f) / 0.32f));
    }
    const float twist = 0.3f * racketYaw;
    Pose& root = PoseFor(go);
    root.local = root.local * Translate({0.0f, bob, 0.0f}) * RotateY(twist) * RotateX(lean) * RotateZ(sway);
    if (racketYaw != 0.0f || racketTilt != 0.0f || racketLift != 0.0f)
      if (engine::Transform* racket = go.transform().Find("Racket")) {
        const glm::mat4 r = RotateY(racketYaw) * RotateZ(racketTilt) * RotateX(racketLift);
        Pose& rp = PoseFor(racket->gameObject());
        rp.local = rp.local * AboutParentPoint(*racket, Shoulder(*racket), r);
      }
    return;
  }
  if (clip == "dance") {
    // The dance controller may sit on an empty child of the dancer: the dancer moves.
    const GameObject* target = &go;
    if (!go.GetComponent<engine::MeshRenderer>() && go.transform().parent()) target = &go.transform().parent()->gameObject();
    const int type = std::clamp(a.GetInteger("Type"), 0, 7);
    const float t = clock;
    glm::mat4 body(1.0f), arm(1.0f);
    switch (type) {
      case 0:  // no dance chosen: the loser's sulk, head down and swaying, racket hanging
        body = RotateX(12.0f + 3.0f * std::sin(t * 1.5f)) * RotateZ(5.0f * std::sin(t * 1.2f));
        arm = RotateX(-15.0f);
        break;
      case 1:  // hops with the racket waving overhead
        body = Translate({0.0f, std::abs(std::sin(t * 6.0f)) * 0.35f, 0.0f});
        arm = RotateX(165.0f) * RotateZ(25.0f * std::sin(t * 6.0f));
        break;
      case 2:  // spins on the spot
        body = Translate({0.0f, std::abs(std::sin(t * 8.0f)) * 0.08f, 0.0f}) * RotateY(t * 290.0f);
        arm = RotateZ(-70.0f);
        break;
      case 3:  // sways side to side
        body = Translate({0.0f, std::abs(std::sin(t * 5.0f)) * 0.1f, 0.0f}) * RotateZ(14.0f * std::sin(t * 5.0f));
        arm = RotateX(120.0f + 30.0f * std::sin(t * 5.0f));
        break;
      case 4:  // racket guitar
        body = RotateX(-10.0f) * Translate({0.0f, 0.05f * std::abs(std::sin(t * 9.0f)), 0.0f});
        arm = RotateY(-60.0f) * RotateZ(-80.0f + 20.0f * std::sin(t * 14.0f));
        break;
      case 5:  // squats
        body = Translate({0.0f, -0.15f * (0.5f - 0.5f * std::cos(t * 6.0f)), 0.0f});
        arm = RotateX(90.0f * (0.5f - 0.5f * std::cos(t * 6.0f)));
        break;
      case 6:  // nods to the beat
        body = RotateX(20.0f * (0.5f + 0.5f * std::sin(t * 9.0f)));
        arm = RotateX(60.0f * (0.5f + 0.5f * std::sin(t * 9.0f)));
        break;
      default:  // shuffles sideways
        body = Translate({0.5f * std::sin(t * 3.0f), 0.06f * std::abs(std::sin(t * 6.0f)), 0.0f}) *
               RotateZ(8.0f * std::sin(t * 6.0f));
        arm = RotateX(140.0f) * RotateY(30.0f * std::sin(t * 3.0f));
        break;
    }
    Pose& root = PoseFor(*target);
    root.local = root.local * body;
    if (engine::Transform* racket = target->transform().Find("Racket")) {
      Pose& rp = PoseFor(racket->gameObject());
      rp.local = rp.local * AboutParentPoint(*racket, Shoulder(*racket), arm);
    }
    return;
  }
  if (clip == "crowd") {
    const int type = a.GetInteger("Type");
    const float cheer = age(a.LastTriggerTime("Cheer"));
    const float sad = age(a.LastTriggerTime("Sad"));
    // Idle: each body variant fidgets at its own rate.
    const float rate = 1.6f + 0.35f * static_cast<float>(type % 5);
    glm::mat4 m = Translate({0.0f, 0.02f * std::sin(clock * rate + phase), 0.0f}) *
                  RotateY(4.0f * std::sin(clock * rate * 0.5f + phase));
    constexpr float kCheer = 1.6f, kSad = 1.8f;
    if (cheer < sad && cheer < kCheer) {
      const float blend = a.GetFloat("CheeringType");
      const float jumps = 2.0f + std::round(blend * 2.0f);
      const float height = 0.18f + 0.22f * blend;
      const float y = height * std::abs(std::sin(kPi * jumps * cheer / kCheer));
      m = m * Translate({0.0f, y, 0.0f}) * RotateZ(10.0f * std::sin(cheer * 14.0f) * (1.0f - cheer / kCheer));
    } else if (sad < kSad) {
      const float blend = a.GetFloat("SadType");
      const float env = std::sin(kPi * Clamp01(sad / kSad));
      m = m * Translate({0.0f, -0.06f * env, 0.0f}) * RotateX(-(14.0f + 12.0f * blend) * env) *
          RotateY(12.0f * std::sin(sad * 10.0f) * env * (1.0f - blend * 0.5f));
    }
    Pose& p = PoseFor(go);
    p.local = p.local * m;
    return;
  }
  if (clip == "eyes") {
    // A blink every few seconds, each pair of eyes at its own moment.
    if (std::fmod(clock + phase * 3.0f, 3.4f) < 0.12f) {
      Pose& p = PoseFor(go);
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
    if (g < 0.35f) {
      Pose& p = PoseFor(go);
      p.local = p.local * Scale(1.0f + 0.6f * std::sin(kPi * g / 0.35f));
    }
    return;
  }
  if (clip == "popup") {
    Pose& p = PoseFor(go);
    if (!a.GetBool("Show")) {
      p.hidden = true;
      return;
    }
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
    if (a.LastTriggerTime("Hide") >= 0.0) PoseFor(go).hidden = true;
    return;
  }
  if (clip == "zoom") {
    const double at = a.LastTriggerTime("zoom");
    if (at >= 0.0) fov_[&go] = 1.0f - 0.3f * Smooth(age(at) / 0.6f);
    return;
  }
}

}  // namespace app::window
