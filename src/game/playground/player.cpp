/*
 * Splits the ball's control between two steps: the physics step refreshes _onGround and limits the
 * level speed, and the frame step reads the keys and pushes only when that flag and the current
 * height both allow it. The rigid body is looked up once at start, and without one the pushes and
 * the limit do nothing.
 */
#include "game/playground/player.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

void Player::onStart() { rb_ = gameObject().getComponent<engine::Rigidbody>(); }

void Player::onFrame() {
  const engine::Input& in = engine::App::current().input();
  if (in.keyDown(engine::Key::Right) && _onGround && RestsAtHeight()) PushRight();
  if (in.keyDown(engine::Key::Left) && _onGround && RestsAtHeight()) PushLeft();
}

void Player::onPhysicsStep() {
  _onGround = GroundTest();
  engine::Rigidbody* rb = rb_.get();
  if (!rb) return;
  const glm::vec3 v = rb->velocity();
  const glm::vec2 level(v.x, v.z);
  const float speed = glm::length(level);
  // Only x and z are scaled, so falls and hops keep their speed. With MaxSpeed 20, a level
  // velocity of (24, 32) has length 40 and is halved to (12, 16).
  if (speed > MaxSpeed) {
    const glm::vec2 held = level * (MaxSpeed / speed);
    rb->setVelocity({held.x, v.y, held.y});
  }
}

bool Player::RestsAtHeight() const { return std::abs(transform().position().y - kRestHeight) <= kRestTolerance; }

// Casts a ray straight down against the one collision layer. Without a physics world or a mesh the
// ball counts as airborne, which blocks the pushes.
bool Player::GroundTest() const {
  engine::PhysicsWorld* world = engine::PhysicsWorld::find();
  const auto* renderer = gameObject().getComponent<engine::MeshRenderer>();
  if (!world || !renderer || !renderer->mesh) return false;
  // The mesh's box as the object's scale sizes it; the ray runs from its centre to its bottom.
  const glm::vec3 scale = transform().lossyScale();
  // The box ignores the object's rotation, so the ray keeps its length while the ball rolls.
  const glm::vec3 lo = renderer->mesh->boundsMin() * scale;
  const glm::vec3 hi = renderer->mesh->boundsMax() * scale;
  const glm::vec3 origin = transform().position() + (lo + hi) * 0.5F;
  // Reaching the floor exactly at the ray's end counts: a ball resting on it touches it there.
  const float length = std::abs(hi.y - lo.y) * 0.5F + kRestTolerance;
  engine::RaycastHit hit;
  return world->raycast(origin, {0.0F, -1.0F, 0.0F}, hit, length, 1U << kCollisionLayer);
}

void Player::PushRight() {
  if (engine::Rigidbody* rb = rb_.get()) rb->addForce({400.0F, JumpStrength, 0.0F});
}

void Player::PushLeft() {
  if (engine::Rigidbody* rb = rb_.get()) rb->addForce({-400.0F, JumpStrength, 0.0F});
}

void Player::PushSoftRight() {
  if (engine::Rigidbody* rb = rb_.get()) rb->addForce({200.0F, JumpStrength, 0.0F});
}
