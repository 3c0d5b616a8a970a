#pragma once
// Simple particles for the scene's particle systems, simulated by the window on game time (a
// paused game freezes them). Kinds: "dust" and "fire" stream while playing; "sparks" burst and
// trickle; "flash" and "confetti" burst; any other kind bursts a puff in its colour. The ball
// leaves a short fading trail while it moves. A burst
// starts on Play() and when the system's object comes back into view while playing. Particles of
// a system that is hidden or gone disappear with it. The window's own generator is used, so the
// game's shared one sees no draws.

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

namespace engine {
class Engine;
class ParticleSystem;
}  // namespace engine

namespace app::window {

class ParticleField {
 public:
  struct Particle {
    uint64_t owner = 0;
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec4 color{1.0f};
    float age = 0.0f;
    float life = 1.0f;
    float size = 0.1f;
    float endSize = 0.1f;
    float gravity = 0.0f;
    float drag = 0.0f;
    float spin = 0.0f;       // confetti: turns per second in the screen plane
    float flutter = 0.0f;    // confetti: flips per second
    bool additive = false;   // glows (fire, sparks, flashes)
    bool confetti = false;   // a paper strip rather than a soft round puff
  };

  explicit ParticleField(uint64_t seed = 1) : rng_(seed) {}

  // Emits and moves particles for one frame of the engine.
  void Update(engine::Engine& engine);
  const std::vector<Particle>& particles() const { return particles_; }

 private:
  struct Emitter {
    int playCount = 0;
    bool seenLastFrame = false;
    bool seen = false;
    glm::vec3 lastPosition{0.0f};
    float accumulator = 0.0f;
  };

  void Burst(const engine::ParticleSystem& ps, uint64_t key, const glm::vec3& at);
  void Stream(const engine::ParticleSystem& ps, uint64_t key, const glm::vec3& at, const glm::vec3& velocity, float dt,
              Emitter& e);
  float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }
  glm::vec3 InBall(float radius);
  void Trail(engine::Engine& engine, float dt);

  std::mt19937 rng_;
  std::unordered_map<uint64_t, Emitter> emitters_;
  std::vector<Particle> particles_;
};

}  // namespace app::window
