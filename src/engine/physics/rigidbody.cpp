/*
 * Passes a component's settings, velocities and forces on to the Bullet body it drives. Enabling
 * and disabling are reported to the physics world, and a setter stores its value before asking
 * that world to configure the body again. Velocity and force calls depend on sim_.body: with one
 * they reach Bullet directly, without one velocities wait in the pending fields. A kinematic body
 * reads zero velocity and takes no push.
 */
#include "engine/physics/rigidbody.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world.h"

namespace engine {

using bullet::toBt;
using bullet::toGlm;

namespace {
constexpr float kMinMass = 1e-4F;
}

// onDisable always runs before destruction once onEnable ran, and only an enabled Rigidbody
// drives a body, so nothing in a world points here any more.
Rigidbody::~Rigidbody() = default;

void Rigidbody::onEnable() {
  // Set before the world is told, because this component may drive a body only while the flag is
  // up; onDisable lowers it first likewise.
  sim_.active = true;
  if (PhysicsWorld* w = PhysicsWorld::find()) w->rigidbodyChanged(gameObject(), nullptr);
}

void Rigidbody::onDisable() {
  sim_.active = false;
  if (PhysicsWorld* w = PhysicsWorld::find()) w->rigidbodyChanged(gameObject(), this);
}

void Rigidbody::settingsChanged() {
  if (sim_.world && sim_.slot >= 0) sim_.world->configure(sim_.slot);
}

void Rigidbody::setMass(float mass) {
  // The negated test also catches NaN, which fails every ordering comparison, so addForce never
  // divides by a zero or NaN mass.
  if (!(mass >= kMinMass)) {
    log("rigid body: mass " + std::to_string(mass) + " raised to 0.0001");
    mass = kMinMass;
  }
  if (mass == settings_.mass) return;
  settings_.mass = mass;
  settingsChanged();
}

void Rigidbody::setUseGravity(bool value) {
  if (value == settings_.useGravity) return;
  settings_.useGravity = value;
  settingsChanged();
}

void Rigidbody::setIsKinematic(bool value) {
  if (value == settings_.isKinematic) return;
  settings_.isKinematic = value;
  settingsChanged();
}

void Rigidbody::setDrag(float drag) {
  drag = std::max(drag, 0.0F);
  if (drag == settings_.drag) return;
  settings_.drag = drag;
  settingsChanged();
}

void Rigidbody::setAngularDrag(float drag) {
  drag = std::max(drag, 0.0F);
  if (drag == settings_.angularDrag) return;
  settings_.angularDrag = drag;
  settingsChanged();
}

void Rigidbody::setConstraints(std::uint32_t constraints) {
  constraints &= kFreezeAll;
  if (constraints == settings_.constraints) return;
  settings_.constraints = constraints;
  settingsChanged();
}

glm::vec3 Rigidbody::velocity() const {
  if (!sim_.body) return sim_.pendingVelocity;
  return settings_.isKinematic ? glm::vec3(0.0F) : toGlm(sim_.body->getLinearVelocity());
}

void Rigidbody::setVelocity(glm::vec3 velocity) {
  if (!sim_.body) {
    sim_.pendingVelocity = velocity;
  } else if (!settings_.isKinematic) {
    // The factor multiplies axis by axis, so an axis with factor 0 gets no speed: (3, 4, 5) with
    // factor (1, 0, 1) becomes (3, 0, 5).
    sim_.body->setLinearVelocity(toBt(velocity) * sim_.body->getLinearFactor());
  }
}

glm::vec3 Rigidbody::angularVelocity() const {
  if (!sim_.body) return sim_.pendingAngularVelocity;
  return settings_.isKinematic ? glm::vec3(0.0F) : toGlm(sim_.body->getAngularVelocity());
}

void Rigidbody::setAngularVelocity(glm::vec3 velocity) {
  if (!sim_.body) {
    sim_.pendingAngularVelocity = velocity;
  } else if (!settings_.isKinematic) {
    sim_.body->setAngularVelocity(toBt(velocity) * sim_.body->getAngularFactor());
  }
}

glm::vec3 Rigidbody::worldCenterOfMass() const {
  if (sim_.body && sim_.world) return sim_.world->centerOfMassOf(sim_.slot);
  return transform().position();
}

void Rigidbody::applyVelocityChange(glm::vec3 linear, glm::vec3 angular) {
  sim_.pendingVelocity += linear;
  sim_.pendingAngularVelocity += angular;
}

void Rigidbody::addForce(glm::vec3 force, ForceMode mode) {
  if (settings_.isKinematic) return;
  if (!sim_.body) {
    // Outside a world only the immediate modes mean something: they become the start velocity.
    if (mode == ForceMode::Impulse) applyVelocityChange(force / settings_.mass, glm::vec3(0.0F));
    if (mode == ForceMode::VelocityChange) applyVelocityChange(force, glm::vec3(0.0F));
    return;
  }
  const btVector3 f = toBt(force);
  switch (mode) {
    case ForceMode::Force:
      sim_.body->applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      sim_.body->applyCentralForce(f * settings_.mass);
      break;
    case ForceMode::Impulse:
      sim_.body->applyCentralImpulse(f);
      break;
    case ForceMode::VelocityChange:
      // Bullet divides an impulse by the mass, so multiplying first cancels it: at mass 2, a
      // change of 3 goes in as impulse 6 and comes out as 3.
      sim_.body->applyCentralImpulse(f * settings_.mass);
      break;
  }
}

void Rigidbody::addForceAtPosition(glm::vec3 force, glm::vec3 worldPoint, ForceMode mode) {
  if (settings_.isKinematic) return;
  if (!sim_.body) {
    // The point is dropped: with no body there is no centre of mass to turn about, so only the
    // linear part can be kept.
    addForce(force, mode);
    return;
  }
  const btVector3 rel = toBt(worldPoint) - sim_.body->getCenterOfMassPosition();
  const btVector3 f = toBt(force);
  switch (mode) {
    case ForceMode::Force:
      sim_.body->applyForce(f, rel);
      break;
    case ForceMode::Acceleration:
      sim_.body->applyForce(f * settings_.mass, rel);
      break;
    case ForceMode::Impulse:
      sim_.body->applyImpulse(f, rel);
      break;
    case ForceMode::VelocityChange:
      sim_.body->applyImpulse(f * settings_.mass, rel);
      break;
  }
}

void Rigidbody::addExplosionForce(float force, glm::vec3 centre, float radius, float upwardsModifier, ForceMode mode) {
  if (settings_.isKinematic || !sim_.body) return;
  btVector3 lo;
  btVector3 hi;
  sim_.body->getAabb(lo, hi);
  // Clamping the centre into the bounding box yields the box's nearest point. A centre inside the
  // box is its own nearest point, so the distance is 0 and the push has full strength.
  const glm::vec3 nearest = glm::clamp(centre, toGlm(lo), toGlm(hi));
  const float distance = glm::length(nearest - centre);
  if (radius > 0.0F && distance > radius) return;
  // With radius 8 and distance 2 the factor is 0.75, so a force of 10 pushes with 7.5. The return
  // above keeps the factor from going negative.
  const float falloff = radius > 0.0F ? 1.0F - distance / radius : 1.0F;
  const glm::vec3 com = toGlm(sim_.body->getCenterOfMassPosition());
  // With the centre 2 units along +x at equal height, a modifier of 2 gives (-2, 2, 0), a diagonal
  // lift.
  glm::vec3 dir = com - (centre - glm::vec3(0.0F, upwardsModifier, 0.0F));
  const float len = glm::length(dir);
  // When the two points coincide there is no direction to normalise, so the push goes straight up.
  dir = len > 1e-6F ? dir / len : glm::vec3(0.0F, 1.0F, 0.0F);
  // At the nearest point of the bounds, so a push off the centre line also turns the body.
  addForceAtPosition(dir * (force * falloff), nearest, mode);
}

}  // namespace engine
