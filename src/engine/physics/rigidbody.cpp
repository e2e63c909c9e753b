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

Rigidbody::Rigidbody(const Rigidbody& other)
    : ComponentOf<Rigidbody>(other),
      mass_(other.mass_),
      drag_(other.drag_),
      angularDrag_(other.angularDrag_),
      useGravity_(other.useGravity_),
      isKinematic_(other.isKinematic_),
      constraints_(other.constraints_) {}

// onDisable always runs before destruction once onEnable ran, and only an enabled Rigidbody
// drives a body, so nothing in a world points here any more.
Rigidbody::~Rigidbody() = default;

void Rigidbody::onEnable() {
  active_ = true;
  if (PhysicsWorld* w = PhysicsWorld::find()) w->rigidbodyChanged(gameObject(), nullptr);
}

void Rigidbody::onDisable() {
  active_ = false;
  if (PhysicsWorld* w = PhysicsWorld::find()) w->rigidbodyChanged(gameObject(), this);
}

void Rigidbody::settingsChanged() {
  if (world_ && slot_ >= 0) world_->configure(slot_);
}

void Rigidbody::setMass(float mass) {
  if (!(mass >= kMinMass)) {
    log("rigid body: mass " + std::to_string(mass) + " raised to 0.0001");
    mass = kMinMass;
  }
  if (mass == mass_) return;
  mass_ = mass;
  settingsChanged();
}

void Rigidbody::setUseGravity(bool value) {
  if (value == useGravity_) return;
  useGravity_ = value;
  settingsChanged();
}

void Rigidbody::setIsKinematic(bool value) {
  if (value == isKinematic_) return;
  isKinematic_ = value;
  settingsChanged();
}

void Rigidbody::setDrag(float drag) {
  drag = std::max(drag, 0.0F);
  if (drag == drag_) return;
  drag_ = drag;
  settingsChanged();
}

void Rigidbody::setAngularDrag(float drag) {
  drag = std::max(drag, 0.0F);
  if (drag == angularDrag_) return;
  angularDrag_ = drag;
  settingsChanged();
}

void Rigidbody::setConstraints(std::uint32_t constraints) {
  constraints &= kFreezeAll;
  if (constraints == constraints_) return;
  constraints_ = constraints;
  settingsChanged();
}

glm::vec3 Rigidbody::velocity() const {
  if (!body_) return pendingVelocity_;
  return isKinematic_ ? glm::vec3(0.0F) : toGlm(body_->getLinearVelocity());
}

void Rigidbody::setVelocity(glm::vec3 velocity) {
  if (!body_) {
    pendingVelocity_ = velocity;
  } else if (!isKinematic_) {
    body_->setLinearVelocity(toBt(velocity) * body_->getLinearFactor());
  }
}

glm::vec3 Rigidbody::angularVelocity() const {
  if (!body_) return pendingAngularVelocity_;
  return isKinematic_ ? glm::vec3(0.0F) : toGlm(body_->getAngularVelocity());
}

void Rigidbody::setAngularVelocity(glm::vec3 velocity) {
  if (!body_) {
    pendingAngularVelocity_ = velocity;
  } else if (!isKinematic_) {
    body_->setAngularVelocity(toBt(velocity) * body_->getAngularFactor());
  }
}

glm::vec3 Rigidbody::worldCenterOfMass() const {
  if (body_) return toGlm(body_->getCenterOfMassPosition());
  return transform().position();
}

void Rigidbody::applyVelocityChange(glm::vec3 linear, glm::vec3 angular) {
  pendingVelocity_ += linear;
  pendingAngularVelocity_ += angular;
}

void Rigidbody::addForce(glm::vec3 force, ForceMode mode) {
  if (isKinematic_) return;
  if (!body_) {
    // Outside a world only the immediate modes mean something: they become the start velocity.
    if (mode == ForceMode::Impulse) applyVelocityChange(force / mass_, glm::vec3(0.0F));
    if (mode == ForceMode::VelocityChange) applyVelocityChange(force, glm::vec3(0.0F));
    return;
  }
  const btVector3 f = toBt(force);
  switch (mode) {
    case ForceMode::Force:
      body_->applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      body_->applyCentralForce(f * mass_);
      break;
    case ForceMode::Impulse:
      body_->applyCentralImpulse(f);
      break;
    case ForceMode::VelocityChange:
      body_->applyCentralImpulse(f * mass_);
      break;
  }
}

void Rigidbody::addForceAtPosition(glm::vec3 force, glm::vec3 worldPoint, ForceMode mode) {
  if (isKinematic_) return;
  if (!body_) {
    addForce(force, mode);
    return;
  }
  const btVector3 rel = toBt(worldPoint) - body_->getCenterOfMassPosition();
  const btVector3 f = toBt(force);
  switch (mode) {
    case ForceMode::Force:
      body_->applyForce(f, rel);
      break;
    case ForceMode::Acceleration:
      body_->applyForce(f * mass_, rel);
      break;
    case ForceMode::Impulse:
      body_->applyImpulse(f, rel);
      break;
    case ForceMode::VelocityChange:
      body_->applyImpulse(f * mass_, rel);
      break;
  }
}

void Rigidbody::addExplosionForce(float force, glm::vec3 centre, float radius, float upwardsModifier, ForceMode mode) {
  if (isKinematic_ || !body_) return;
  btVector3 lo;
  btVector3 hi;
  body_->getAabb(lo, hi);
  const glm::vec3 nearest = glm::clamp(centre, toGlm(lo), toGlm(hi));
  const float distance = glm::length(nearest - centre);
  if (radius > 0.0F && distance > radius) return;
  const float falloff = radius > 0.0F ? 1.0F - distance / radius : 1.0F;
  const glm::vec3 com = toGlm(body_->getCenterOfMassPosition());
  glm::vec3 dir = com - (centre - glm::vec3(0.0F, upwardsModifier, 0.0F));
  const float len = glm::length(dir);
  dir = len > 1e-6F ? dir / len : glm::vec3(0.0F, 1.0F, 0.0F);
  // At the nearest point of the bounds, so a push off the centre line also turns the body.
  addForceAtPosition(dir * (force * falloff), nearest, mode);
}

}  // namespace engine
