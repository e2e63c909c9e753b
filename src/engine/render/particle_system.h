#pragma once
// Particle systems, simulated on the CPU after every frame's entries, with or without a
// display, so play state and self-removal behave the same headless. Each system draws its own
// random numbers (never the app's), so effects never change the game's random sequence.
//
// Life of a system: play() starts it (time 0, emission on); stop() ends emission at once, and
// the particles already out live on unless asked to clear. isPlaying() is true from play() until
// stop(), or, for a system that does not loop, until its duration has passed and its last
// particle has died. Then its stop action runs (nothing, destroy the object, or switch it off).
// playOnAwake restarts it each time the object becomes active.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/component.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace engine {

// A value picked uniformly from [min, max] for each particle; one number makes both ends equal.
struct ValueRange {
  float min = 0.0F;
  float max = 0.0F;
  ValueRange() = default;
  ValueRange(float value) : min(value), max(value) {}  // NOLINT: implicit, as in `lifetime = 0.4F`
  ValueRange(float lo, float hi) : min(lo), max(hi) {}
  float constant() const { return max; }
  bool operator==(const ValueRange&) const = default;
};

enum class ParticleShape : std::uint8_t { Point, Sphere, Hemisphere, Cone, Box, Circle };
enum class SimulationSpace : std::uint8_t { Local, World };
enum class StopAction : std::uint8_t { None, Destroy, Disable };

struct ParticleBurst {
  float time = 0.0F;  // seconds into the system's duration
  int count = 10;
  bool operator==(const ParticleBurst&) const = default;
};

struct Particle {
  glm::vec3 position{0.0F};  // in the system's simulation space
  glm::vec3 velocity{0.0F};
  Color color{1.0F};  // start colour; the colour over lifetime multiplies it when drawn
  float size = 1.0F;
  float age = 0.0F;
  float lifetime = 1.0F;
};

// A particle system's editor values; a copy of the system takes them whole and starts with no
// particles, stopped.
struct ParticleSystemValues {
  // ---- main ----
  float duration = 1.0F;
  bool loop = true;
  bool playOnAwake = true;
  ValueRange startLifetime{1.0F};
  ValueRange startSpeed{5.0F};
  ValueRange startSize{0.3F};
  Color startColor{1.0F};
  float gravityModifier = 0.0F;  // times 9.81 units/s^2 downwards
  float drag = 0.0F;             // fraction of speed lost per second
  SimulationSpace simulationSpace = SimulationSpace::Local;
  int maxParticles = 200;
  StopAction stopAction = StopAction::None;
  std::uint32_t seed = 0;  // 0: a seed of its own, taken when the component is made

  // ---- emission ----
  float rateOverTime = 10.0F;         // particles per second while emitting
  std::vector<ParticleBurst> bursts;  // in time order

  // ---- shape: where particles start and which way they fly (local +z for cones and circles' normal) ----
  ParticleShape shape = ParticleShape::Cone;
  float shapeRadius = 0.5F;
  float shapeAngle = 25.0F;      // Cone: half-angle, degrees
  glm::vec3 shapeBoxSize{1.0F};  // Box: particles fly along +z

  // ---- over lifetime (multipliers from 1 at birth to these at death) ----
  Color colorOverLifetimeEnd{1.0F};
  float sizeOverLifetimeEnd = 1.0F;

  bool operator==(const ParticleSystemValues&) const = default;
};

class ParticleSystem : public ComponentOf<ParticleSystem>, public ParticleSystemValues {
 public:
  ParticleSystem() = default;
  ParticleSystem(const ParticleSystem&) = default;  // the values; the copy's play state starts afresh

  // ---- control ----
  void play();
  void stop(bool clear = false);
  void clear();
  void emit(int count);
  bool isPlaying() const { return state_.playing; }
  bool isEmitting() const { return state_.emitting; }
  bool isAlive() const { return state_.playing || !state_.particles.empty(); }
  int particleCount() const { return static_cast<int>(state_.particles.size()); }
  float time() const { return state_.time; }
  // Advances the simulation; the app calls it after every frame's entries (on game time).
  void simulate(float dt);
  const std::vector<Particle>& particles() const { return state_.particles; }

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onAfterFrame() override;

 private:
  float random01();
  glm::vec3 spawnPosition(glm::vec3& direction);
  void spawn(int count);

  // What a running system has: a copy starts stopped, with no particles.
  struct PlayState {
    std::vector<Particle> particles;
    bool playing = false;
    bool emitting = false;
    bool stopPending = false;  // the stop action waits for the last particle
    float time = 0.0F;
    float emitCarry = 0.0F;
    std::size_t nextBurst = 0;
    std::uint32_t rng = 0;
    PlayState() = default;
    PlayState(const PlayState&) : PlayState() {}
    PlayState& operator=(const PlayState&) = delete;
  };
  PlayState state_;
};

enum class ParticleRenderMode : std::uint8_t { Billboard, Stretch };

// Draws the particle system on the same object. Stretch lengthens each particle along its
// velocity: length = size x lengthScale + speed x velocityScale.
class ParticleSystemRenderer : public RendererOf<ParticleSystemRenderer> {
 public:
  ParticleSystemRenderer() = default;
  ParticleSystemRenderer(const ParticleSystemRenderer&) = default;

  ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
  float lengthScale = 2.0F;
  float velocityScale = 0.0F;
};

// Adds a particle system and its renderer (with this material) to an object.
ParticleSystem& addParticleSystem(GameObject& object, std::shared_ptr<Material> material = nullptr);

}  // namespace engine
