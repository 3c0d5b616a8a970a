/*
 * Keeps a pool of short-lived particles in step with the scene, one frame per Update call. Update
 * clears the seen marks, then visits the enabled systems, where Burst adds a one-off cloud and
 * Stream a steady flow, and Trail does the same for the ball. Particles and emitter records not
 * seen in that pass are dropped, and the rest are moved, aged and expired. Emitter records, keyed
 * by object, carry the last position, play count and fractional emission between frames, so the
 * order of these steps matters.
 */
#include "app/window/particle_field.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/particle_system.h"
#include "engine/scene/engine.h"
#include "game/match/ball.h"

namespace app::window {

namespace {
// One cap shared by all emitters: once the pool is full, new particles are dropped and living ones
// stay.
constexpr size_t kMaxParticles = 6000;

// Slot in the high half, generation in the low: slot 3, generation 2 gives 0x0000000300000002. A
// slot with another generation is thus a different emitter.
uint64_t KeyOf(engine::LifeHandle h) { return (static_cast<uint64_t>(h.slot) << 32) | h.generation; }

// White counts as no colour chosen: confetti then draws from the palette and dust turns
// earth-coloured. Alpha is ignored.
bool IsWhite(const glm::vec4& c) { return c.r > 0.97f && c.g > 0.97f && c.b > 0.97f; }

const glm::vec4 kConfettiColours[] = {
    {0.96f, 0.26f, 0.30f, 1.0f}, {1.0f, 0.80f, 0.18f, 1.0f}, {0.25f, 0.60f, 1.0f, 1.0f},
    {0.30f, 0.85f, 0.45f, 1.0f}, {0.98f, 0.45f, 0.80f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
};
}  // namespace

// Must run between Update's clearing of the seen marks and its clean-up, or the puffs would be
// erased in the same frame.
void ParticleField::Trail(engine::Engine& eng, float dt) {
  const game::Ball* ball = eng.scene().FindObjectOfType<game::Ball>();
  if (!ball) return;
  // Its own emitter, apart from any particle system on the ball's object.
  const uint64_t key = KeyOf(ball->lifeHandle()) ^ (1ull << 63);
  auto [it, inserted] = emitters_.try_emplace(key);
  Emitter& e = it->second;
  e.seen = true;
  const glm::vec3 at = ball->transform().position();
  const glm::vec3 from = e.lastPosition;
  e.lastPosition = at;
  // A ball put back for a serve jumps: no trail across the court.
  const float step = glm::distance(at, from);
  // The new position is already stored, so after a jump the next frame measures from the landing
  // spot. A new record has no real previous position yet.
  if (inserted || dt <= 0.0f || step > 1.5f) return;
  // The trail ends a ball's width behind it, so that it never veils the ball itself.
  constexpr float kGap = 0.25f;
  // Also keeps the division below away from zero.
  if (step <= kGap) return;
  const glm::vec3 end = at - (at - from) * (kGap / step);
  constexpr int kPerFrame = 5;
  for (int i = 0; i < kPerFrame && particles_.size() < kMaxParticles; ++i) {
    Particle p;
    p.owner = key;
    p.position = glm::mix(from, end, static_cast<float>(i) / kPerFrame);
    p.color = {1.0f, 0.97f, 0.72f, 0.5f};
    // Puffs laid down earlier in the frame are older, so the trail tapers evenly.
    p.age = dt * static_cast<float>(kPerFrame - i) / kPerFrame;
    // Adding the starting age leaves each puff 0.12 s, from which this frame's dt is then taken in
    // Update.
    p.life = 0.12f + p.age;
    p.size = 0.2f;
    p.endSize = 0.03f;
    particles_.push_back(p);
  }
}

// Draws points in the cube until one lands in the unit ball, about two tries on average, which
// spreads them evenly without bunching at corners or centre.
glm::vec3 ParticleField::InBall(float radius) {
  glm::vec3 v;
  do {
    v = {Uniform(-1.0f, 1.0f), Uniform(-1.0f, 1.0f), Uniform(-1.0f, 1.0f)};
  } while (glm::dot(v, v) > 1.0f);
  return v * radius;
}

void ParticleField::Update(engine::Engine& eng) {
  const float dt = eng.time().deltaTime();
  for (auto& [key, e] : emitters_) e.seen = false;

  for (engine::ParticleSystem* ps : eng.scene().FindObjectsOfType<engine::ParticleSystem>()) {
    if (!ps->enabled()) continue;
    const uint64_t key = KeyOf(ps->lifeHandle());
    auto [it, inserted] = emitters_.try_emplace(key);
    Emitter& e = it->second;
    e.seen = true;
    const glm::vec3 at = ps->transform().position();
    if (inserted) e.lastPosition = at;
    const std::string& kind = ps->kind;
    // Sparks count here and also have a rate in Stream, so they do both.
    const bool burstKind = kind != "dust" && kind != "fire";
    // A flash is also shown when its object is moved to a new spot (a hit effect reused in place).
    const bool moved = !inserted && kind == "flash" && glm::distance(at, e.lastPosition) > 0.3f;
    const bool played = ps->playCount() != e.playCount;
    // Records of unseen systems are erased at the end of each Update, so this holds just for a
    // record created in this pass.
    const bool cameBack = !e.seenLastFrame && ps->isPlaying();
    if (burstKind && (played || cameBack || moved || (inserted && kind == "flash"))) Burst(*ps, key, at);
    const glm::vec3 velocity = dt > 0.0f && !inserted ? (at - e.lastPosition) / dt : glm::vec3(0.0f);
    if (ps->isPlaying() && dt > 0.0f) Stream(*ps, key, at, velocity, dt, e);
    e.playCount = ps->playCount();
    // Set after Stream, which reads the old value as the start of the path.
    e.lastPosition = at;
  }
  Trail(eng, dt);
  for (auto& [key, e] : emitters_) e.seenLastFrame = e.seen;
  // Hidden or removed systems take their particles with them.
  std::erase_if(particles_, [this](const Particle& p) {
    auto it = emitters_.find(p.owner);
    return it == emitters_.end() || !it->second.seen;
  });
  std::erase_if(emitters_, [](const auto& kv) { return !kv.second.seen; });

  // With time stopped, bursts may still be added and hidden systems cleared, but nothing moves or
  // ages.
  if (dt <= 0.0f) return;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y += p.gravity * dt;
    // Exponential decay makes the slowing independent of frame rate: a drag of 1.6 leaves about a
    // fifth of the speed after one second.
    p.velocity *= std::exp(-p.drag * dt);
    if (p.confetti) {
      // Paper sways as it falls.
      p.velocity.x += std::sin(p.age * 5.0f + p.spin) * 1.2f * dt;
    }
    p.position += p.velocity * dt;
    // Only falling kinds land; they lie on the floor until their life runs out.
    if (p.position.y < 0.01f && p.gravity < 0.0f) {
      p.position.y = 0.01f;
      p.velocity = glm::vec3(0.0f);
    }
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

void ParticleField::Burst(const engine::ParticleSystem& ps, uint64_t key, const glm::vec3& at) {
  const std::string& kind = ps.kind;
  auto add = [&](Particle p) {
    if (particles_.size() < kMaxParticles) particles_.push_back(p);
  };
  if (kind == "confetti") {
    for (int i = 0; i < 110; ++i) {
      Particle p;
      p.owner = key;
      p.position = at + InBall(0.3f);
      p.velocity = {Uniform(-3.0f, 3.0f), Uniform(3.5f, 8.0f), Uniform(-2.5f, 2.0f)};
      // The bound 5.999 keeps the index within 0 to 5, so it must change with the palette's size.
      p.color = IsWhite(ps.color) ? kConfettiColours[static_cast<size_t>(Uniform(0.0f, 5.999f))] : ps.color;
      p.life = Uniform(2.2f, 3.2f);
      p.size = p.endSize = Uniform(0.09f, 0.14f);
      p.gravity = -7.0f;
      p.drag = 1.6f;
      p.spin = Uniform(-2.0f, 2.0f);
      p.flutter = Uniform(1.5f, 4.0f);
      p.confetti = true;
      add(p);
    }
  } else if (kind == "sparks") {
    for (int i = 0; i < 36; ++i) {
      Particle p;
      p.owner = key;
      p.position = at;
      // The added 0.3 tilts the directions upwards, and normalising leaves the speed to the second
      // draw alone.
      p.velocity = glm::normalize(InBall(1.0f) + glm::vec3(0.0f, 0.3f, 0.0f)) * Uniform(3.0f, 7.0f);
      p.color = glm::mix(ps.color, glm::vec4(1.0f), 0.35f);
      p.life = Uniform(0.35f, 0.7f);
      p.size = 0.12f;
      p.endSize = 0.02f;
      p.gravity = -9.0f;
      p.drag = 1.0f;
      p.additive = true;
      add(p);
    }
  } else if (kind == "flash") {
    Particle glow;
    glow.owner = key;
    glow.position = at;
    glow.color = glm::mix(ps.color, glm::vec4(1.0f, 0.97f, 0.8f, 1.0f), 0.5f);
    glow.life = 0.2f;
    glow.size = 1.3f;
    glow.endSize = 0.2f;
    glow.additive = true;
    add(glow);
    for (int i = 0; i < 10; ++i) {
      // Copies the glow for its owner, place, colour and blending; without gravity or drag these
      // fly straight, at most 1.5 units.
      Particle p = glow;
      p.velocity = InBall(1.0f) * 5.0f;
      p.life = Uniform(0.15f, 0.3f);
      p.size = 0.16f;
      p.endSize = 0.03f;
      add(p);
    }
  } else {
    for (int i = 0; i < 20; ++i) {
      Particle p;
      p.owner = key;
      p.position = at + InBall(0.2f);
      p.velocity = InBall(1.5f) + glm::vec3(0.0f, 0.8f, 0.0f);
      p.color = ps.color;
      p.life = Uniform(0.5f, 0.9f);
      p.size = 0.25f;
      p.endSize = 0.5f;
      p.drag = 2.0f;
      add(p);
    }
  }
}

void ParticleField::Stream(const engine::ParticleSystem& ps, uint64_t key, const glm::vec3& at,
                           const glm::vec3& velocity, float dt, Emitter& e) {
  const std::string& kind = ps.kind;
  float rate = 0.0f;
  if (kind == "dust") rate = 28.0f;
  else if (kind == "fire") rate = 110.0f;
  else if (kind == "sparks") rate = 18.0f;
  if (rate <= 0.0f) return;
  // Carries fractions between frames: dust at 28 per second and dt 0.016 adds 0.448, so the third
  // frame reaches 1.344, emits one and keeps 0.344.
  e.accumulator += rate * dt;
  const glm::vec3 from = e.lastPosition;
  const int count = static_cast<int>(e.accumulator);
  // The whole part is spent even when the cap cuts the loop short, so no backlog bursts out later.
  e.accumulator -= static_cast<float>(count);
  for (int i = 0; i < count && particles_.size() < kMaxParticles; ++i) {
    // Spread over the path since the last frame, so a fast emitter leaves a continuous trail.
    const float along = (static_cast<float>(i) + Uniform(0.0f, 1.0f)) / static_cast<float>(count);
    const glm::vec3 origin = glm::mix(from, at, along);
    Particle p;
    p.owner = key;
    if (kind == "dust") {
      // Dust starts near the floor whatever the emitter's height.
      p.position = glm::vec3(origin.x, 0.08f, origin.z) + glm::vec3(Uniform(-0.2f, 0.2f), 0.0f, Uniform(-0.2f, 0.2f));
      p.velocity = {Uniform(-0.4f, 0.4f), Uniform(0.2f, 0.6f), Uniform(-0.4f, 0.4f)};
      const glm::vec4 earth(0.9f, 0.86f, 0.78f, 0.3f);
      p.color = IsWhite(ps.color) ? earth : glm::vec4(glm::vec3(ps.color), 0.3f);
      p.life = Uniform(0.4f, 0.7f);
      p.size = 0.25f;
      p.endSize = 0.7f;
      p.drag = 2.5f;
    } else if (kind == "fire") {
      p.position = origin + InBall(0.08f);
      // Flames take a tenth of the emitter's velocity, so they lag behind a moving source.
      p.velocity = glm::vec3(0.0f, Uniform(0.6f, 1.4f), 0.0f) + InBall(0.4f) + velocity * 0.1f;
      p.color = glm::mix(glm::vec4(1.0f, 0.92f, 0.45f, 1.0f), ps.color, Uniform(0.2f, 0.9f));
      p.life = Uniform(0.22f, 0.45f);
      p.size = Uniform(0.22f, 0.32f);
      p.endSize = 0.04f;
      p.additive = true;
    } else {
      p.position = origin;
      p.velocity = InBall(2.5f);
      p.color = glm::mix(ps.color, glm::vec4(1.0f), 0.35f);
      p.life = Uniform(0.2f, 0.4f);
      p.size = 0.09f;
      p.endSize = 0.02f;
      p.additive = true;
    }
    particles_.push_back(p);
  }
}

}  // namespace app::window
