/*
 * Simulates particles on the CPU and runs each system's play state. Once a frame, simulate() first
 * emits (bursts, then the steady rate), then ages and moves the particles, and last decides
 * whether the system has ended and its stop action is due. Every particle is made by spawn(),
 * which draws its start values from the system's own generator, so the order of the draws is part
 * of the result. play() and stop() only set flags and clocks that the next simulate() acts on.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/render/render_world.h"

namespace engine {
namespace {
constexpr float kPi = 3.14159265358979323846F;
constexpr float kGravity = 9.81F;

// Seeds for systems that ask for none: a fixed sequence that starts again with every app, so
// a run draws the same effects every time it runs the same way (also a second run in a process).
constexpr std::uint32_t kFirstSeed = 0x9E3779B9U;
// Shared by all systems with seed 0, so the seed a system gets depends on how many such systems
// were created before it.
std::uint32_t gSeedCounter = kFirstSeed;
void resetSeeds() { gSeedCounter = kFirstSeed; }
// A constant initialised only for its side effect: registering the reset when the program's
// statics are set up.
const bool kResetRegistered = [] {
  App::addStaticReset(&resetSeeds);
  return true;
}();

std::uint32_t nextSeed() {
  (void)kResetRegistered;
  // The step is odd, so the counter passes through all 32-bit values before one repeats.
  gSeedCounter += 0x6D2B79F5U;
  return gSeedCounter;
}
}  // namespace

void ParticleSystem::onCreate() {
  state_.rng = seed != 0 ? seed : nextSeed();
  state_.particles.reserve(static_cast<std::size_t>(std::max(maxParticles, 0)));
}

void ParticleSystem::onEnable() {
  if (RenderWorld* w = RenderWorld::find()) addLive(w->live().particleSystems, this);
  if (playOnAwake) {
    state_.particles.clear();
    // play() returns early while playing is set, so the flag must drop first for the clock and
    // bursts to restart.
    state_.playing = false;
    play();
  }
}

void ParticleSystem::onDisable() {
  if (RenderWorld* w = RenderWorld::find()) removeLive(w->live().particleSystems, this);
}

void ParticleSystem::play() {
  // Calling this on a playing system changes nothing. After a stop() that kept its particles, they
  // live on beside the new ones and the pending stop action is cancelled.
  if (state_.playing) return;
  state_.playing = true;
  state_.emitting = true;
  state_.stopPending = false;
  state_.time = 0.0F;
  state_.emitCarry = 0.0F;
  state_.nextBurst = 0;
}

void ParticleSystem::stop(bool clearParticles) {
  const bool wasPlaying = state_.playing;
  state_.playing = false;
  state_.emitting = false;
  if (clearParticles) state_.particles.clear();
  // The stop action is left to simulate(), even when the particles were cleared here. Stopping a
  // system that was not playing does not request it.
  if (wasPlaying) state_.stopPending = true;
}

void ParticleSystem::clear() { state_.particles.clear(); }

void ParticleSystem::emit(int count) { spawn(count); }

float ParticleSystem::random01() {
  // xorshift32: small, fast and the same everywhere.
  state_.rng ^= state_.rng << 13;
  state_.rng ^= state_.rng >> 17;
  state_.rng ^= state_.rng << 5;
  // The top 24 bits fit a float exactly, so the result is at least 0 and at most
  // 16777215/16777216, never 1.
  return static_cast<float>(state_.rng >> 8) * (1.0F / 16777216.0F);
}

glm::vec3 ParticleSystem::spawnPosition(glm::vec3& direction) {
  switch (shape) {
    case ParticleShape::Point: {
      // A uniform z with a uniform angle spreads directions evenly over the sphere; picking the
      // latitude uniformly would crowd the poles.
      const float z = random01() * 2.0F - 1.0F;
      const float a = random01() * 2.0F * kPi;
      const float r = std::sqrt(std::max(0.0F, 1.0F - z * z));
      direction = {r * std::cos(a), r * std::sin(a), z};
      return glm::vec3(0.0F);
    }
    case ParticleShape::Sphere:
    case ParticleShape::Hemisphere: {
      float z = random01() * 2.0F - 1.0F;
      if (shape == ParticleShape::Hemisphere) z = std::abs(z);
      const float a = random01() * 2.0F * kPi;
      const float r = std::sqrt(std::max(0.0F, 1.0F - z * z));
      // Hemispheres open upwards (+y), the way dust rises from the ground.
      direction = shape == ParticleShape::Hemisphere ? glm::vec3(r * std::cos(a), z, r * std::sin(a))
                                                     : glm::vec3(r * std::cos(a), r * std::sin(a), z);
      // The cube root fills the volume evenly: a draw of 0.125 lands at half the radius, which
      // encloses an eighth of the volume.
      return direction * shapeRadius * std::cbrt(random01());
    }
    case ParticleShape::Cone: {
      const float a = random01() * 2.0F * kPi;
      const float r = std::sqrt(random01());
      const glm::vec2 disc(std::cos(a) * r, std::sin(a) * r);
      // The tilt grows with distance from the axis: the centre flies straight along +z, the rim at
      // shapeAngle. The clamp stops short of 90 degrees, where the tangent blows up.
      const float spread = std::tan(glm::radians(std::clamp(shapeAngle, 0.0F, 89.0F)));
      direction = glm::normalize(glm::vec3(disc * spread, 1.0F));
      return glm::vec3(disc * shapeRadius, 0.0F);
    }
    case ParticleShape::Box:
      direction = {0.0F, 0.0F, 1.0F};
      return (glm::vec3(random01(), random01(), random01()) - 0.5F) * shapeBoxSize;
    case ParticleShape::Circle: {
      const float a = random01() * 2.0F * kPi;
      // The square root evens out the area: a quarter of the draws fall within half the radius.
      const float r = std::sqrt(random01());
      direction = {std::cos(a), std::sin(a), 0.0F};
      return direction * r * shapeRadius;
    }
  }
  direction = {0.0F, 0.0F, 1.0F};
  return glm::vec3(0.0F);
}

void ParticleSystem::spawn(int count) {
  const std::size_t cap = static_cast<std::size_t>(std::max(maxParticles, 0));
  const bool world = simulationSpace == SimulationSpace::World;
  glm::mat4 placement(1.0F);
  if (world) placement = transform().worldMatrix();
  // Particles beyond the cap are dropped, not queued, and a count of zero or less adds none.
  for (int i = 0; i < count && state_.particles.size() < cap; ++i) {
    Particle p;
    glm::vec3 dir(0.0F, 0.0F, 1.0F);
    const glm::vec3 local = spawnPosition(dir);
    const float speed = startSpeed.min + (startSpeed.max - startSpeed.min) * random01();
    p.lifetime = std::max(startLifetime.min + (startLifetime.max - startLifetime.min) * random01(), 1e-4F);
    p.size = startSize.min + (startSize.max - startSize.min) * random01();
    p.color = startColor;
    if (world) {
      p.position = glm::vec3(placement * glm::vec4(local, 1.0F));
      // With w = 0 the object's rotation and scale affect the velocity but its position does not.
      p.velocity = glm::vec3(placement * glm::vec4(dir * speed, 0.0F));
    } else {
      p.position = local;
      p.velocity = dir * speed;
    }
    state_.particles.push_back(p);
  }
}

void ParticleSystem::simulate(float dt) {
  if (dt < 0.0F) dt = 0.0F;
  if (state_.emitting) {
    const float before = state_.time;
    state_.time += dt;
    // Without looping, emission is cut at the duration: going from 0.98 to 1.03 with duration 1
    // emits for 0.02 s only.
    const float end = loop ? state_.time : std::min(state_.time, duration);
    // Bursts whose time falls inside this step (a burst at 0 fires on the first step).
    while (state_.nextBurst < bursts.size() && bursts[state_.nextBurst].time <= end) {
      spawn(bursts[state_.nextBurst].count);
      ++state_.nextBurst;
    }
    // The fraction is carried between steps. At 10 per second and 0.016 s steps it grows by 0.16,
    // so the seventh step reaches 1.12, spawns one and keeps 0.12.
    state_.emitCarry += rateOverTime * (end - std::min(before, end));
    const int n = static_cast<int>(state_.emitCarry);
    state_.emitCarry -= static_cast<float>(n);
    spawn(n);
    if (loop && duration > 0.0F && state_.time >= duration) {
      // Keeps the overshoot, so 1.05 with duration 1 becomes 0.05, and bursts earlier than that
      // fire now. One exactly at the new time is left for the next step's <= test.
      state_.time = std::fmod(state_.time, duration);
      state_.nextBurst = 0;
      while (state_.nextBurst < bursts.size() && bursts[state_.nextBurst].time < state_.time)
        spawn(bursts[state_.nextBurst++].count);
    } else if (!loop && state_.time >= duration) {
      state_.emitting = false;
    }
  }
  const float g = gravityModifier * kGravity * dt;
  const float keep = std::max(0.0F, 1.0F - drag * dt);
  // Compacts in place: w never passes r, so survivors slide down over the dead in their old order.
  std::size_t w = 0;
  for (std::size_t r = 0; r < state_.particles.size(); ++r) {
    Particle p = state_.particles[r];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity.y -= g;
    p.velocity *= keep;
    p.position += p.velocity * dt;
    state_.particles[w++] = p;
  }
  state_.particles.resize(w);
  // A non-looping system ends by itself once it has emitted everything and the last particle died.
  if (state_.playing && !state_.emitting && state_.particles.empty()) {
    state_.playing = false;
    state_.stopPending = true;
  }
  if (state_.stopPending && !state_.playing && state_.particles.empty()) {
    // Dropped before acting, so one stop runs the action once.
    state_.stopPending = false;
    if (stopAction == StopAction::Destroy) {
      App::current().destroy(gameObject());
    } else if (stopAction == StopAction::Disable) {
      gameObject().setActive(false);
    }
  }
}

void ParticleSystem::onAfterFrame() { simulate(App::current().time().deltaTime); }

ParticleSystem& addParticleSystem(GameObject& object, std::shared_ptr<Material> material) {
  auto& renderer = object.addComponent<ParticleSystemRenderer>();
  renderer.setSharedMaterial(material ? std::move(material) : Material::create(Shader::Particle));
  return object.addComponent<ParticleSystem>();
}

}  // namespace engine
