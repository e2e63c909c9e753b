/*
 * Turns collider settings into Bullet shapes and tells the physics world when they change.
 * Enabling a collider registers it with the world, which calls makeShape when it needs a shape and
 * uses the one the component owns; disabling or destroying the collider takes it out again. Apart
 * from setMesh, the setters return early on an unchanged value, because a notified world removes,
 * reconfigures and re-adds the body. Size and mesh changes go through shapeChanged, which also
 * marks the shape stale, so edits made outside a world apply at the next enable.
 */
#include "engine/physics/collider.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <string>

#include "engine/app.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world.h"

namespace engine {

using bullet::toBt;

namespace {

constexpr float kMinExtent = 1e-4F;
constexpr btScalar kHullMargin = 0.01F;

// A triangle-mesh shape that owns its triangles (Bullet's shape only points at them).
class OwnedTriangleMeshShape final : public btBvhTriangleMeshShape {
 public:
  // The base is built first, while the parameter still owns the mesh; the move then passes on
  // ownership without changing the address the base holds.
  explicit OwnedTriangleMeshShape(std::unique_ptr<btTriangleMesh> mesh)
      : btBvhTriangleMeshShape(mesh.get(), true), mesh_(std::move(mesh)) {}

 private:
  std::unique_ptr<btTriangleMesh> mesh_;
};

void noteMissingWorld() {
  App::current().logOnce("physics: a collider was enabled but the app has no PhysicsWorld; it collides with nothing");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Collider

Collider::Collider() = default;
Collider::Collider(const Collider& other) = default;

Collider::~Collider() {
  // onDisable removed the body already whenever one existed; this covers a world that outlived
  // the usual order, without touching the object (it may be half torn down here).
  if (sim_.world) sim_.world->removeCollider(*this, false);
}

void Collider::onEnable() {
  if (PhysicsWorld* w = PhysicsWorld::find()) {
    w->addCollider(*this);
  } else {
    // Nothing here tries again later: the collider stays out until it is next enabled with a world
    // present.
    noteMissingWorld();
  }
}

void Collider::onDisable() {
  // Null when no world was found on enable, or when the world was destroyed first and cleared it.
  if (sim_.world) sim_.world->removeCollider(*this);
}

// A Rigidbody drives only the first in-world collider of its object, so a second one there gets
// null.
Rigidbody* Collider::attachedRigidbody() const { return sim_.world ? sim_.world->driverOf(sim_.slot) : nullptr; }

void Collider::setIsTrigger(bool value) {
  if (value == settings_.isTrigger) return;
  settings_.isTrigger = value;
  // Re-adding the body makes Bullet filter its pairs afresh under the new trigger state.
  if (sim_.world) sim_.world->colliderChanged(*this);
}

void Collider::setCenter(glm::vec3 center) {
  if (center == settings_.center) return;
  settings_.center = center;
  // The offset goes into the body's transform, so the shape itself is not rebuilt.
  if (sim_.world) sim_.world->colliderChanged(*this);
}

void Collider::setFriction(float friction) {
  // Clamped before the comparison, so -1 on a friction of 0 causes no rebuild.
  friction = std::max(friction, 0.0F);
  if (friction == settings_.friction) return;
  settings_.friction = friction;
  if (sim_.world) sim_.world->colliderChanged(*this);
}

void Collider::setBounciness(float bounciness) {
  bounciness = std::clamp(bounciness, 0.0F, 1.0F);
  if (bounciness == settings_.bounciness) return;
  settings_.bounciness = bounciness;
  if (sim_.world) sim_.world->colliderChanged(*this);
}

void Collider::shapeChanged() {
  // Set before the call, since the world reads the flag at once and clears it after building the
  // new shape.
  sim_.shapeDirty = true;
  if (sim_.world) sim_.world->colliderChanged(*this);
}

// ---------------------------------------------------------------------------------------------
// Shapes

void BoxCollider::setSize(glm::vec3 size) {
  if (size == size_) return;
  size_ = size;
  shapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(glm::vec3 scale, bool /*dynamic*/) const {
  // Size (2, 0, -4) at scale 1 gives half extents (1, 0.0001, 2).
  const glm::vec3 half = glm::max(glm::abs(size_) * scale * 0.5F, glm::vec3(kMinExtent));
  // Bullet keeps the box's outer faces where they are and shrinks the margin for thin boxes.
  return std::make_unique<btBoxShape>(toBt(half));
}

void SphereCollider::setRadius(float radius) {
  if (radius == radius_) return;
  radius_ = radius;
  shapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::makeShape(glm::vec3 scale, bool /*dynamic*/) const {
  const float s = std::max({scale.x, scale.y, scale.z});
  return std::make_unique<btSphereShape>(std::max(std::abs(radius_) * s, kMinExtent));
}

void CapsuleCollider::setRadius(float radius) {
  if (radius == radius_) return;
  radius_ = radius;
  shapeChanged();
}

void CapsuleCollider::setHeight(float height) {
  if (height == height_) return;
  height_ = height;
  shapeChanged();
}

void CapsuleCollider::setDirection(int axis) {
  // makeShape indexes the scale by this axis, so a value out of range must not be stored.
  if (axis < 0 || axis > 2) {
    log("capsule collider: direction " + std::to_string(axis) + " is not 0, 1 or 2; kept " +
        std::to_string(direction_));
    return;
  }
  if (axis == direction_) return;
  direction_ = axis;
  shapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::makeShape(glm::vec3 scale, bool /*dynamic*/) const {
  const auto axis = static_cast<glm::length_t>(direction_);
  float across = 0.0F;
  for (glm::length_t i = 0; i < 3; ++i) {
    if (i != axis) across = std::max(across, scale[i]);
  }
  // Radius 0.5 and height 2 along y at scale (2, 3, 1) give r = 1, length 6 and a cylinder of 4.
  // At scale (2, 1, 1) the length is 2, the cylinder 0, and the capsule becomes a sphere.
  const float r = std::max(std::abs(radius_) * across, kMinExtent);
  const float length = std::abs(height_) * scale[axis];
  const float cylinder = std::max(length - 2.0F * r, 0.0F);  // Bullet takes the part between the caps
  if (direction_ == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
  if (direction_ == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
  return std::make_unique<btCapsuleShape>(r, cylinder);
}

void MeshCollider::setMesh(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices) {
  if (indices.size() % 3 != 0) {
    log("mesh collider: " + std::to_string(indices.size()) + " indices are not whole triangles; the rest is dropped");
    indices.resize(indices.size() - indices.size() % 3);
  }
  const auto count = static_cast<std::uint32_t>(vertices.size());
  std::size_t kept = 0;
  // Compacts in place: kept never passes t, so no unread triangle is overwritten. With the second
  // of three triangles bad, the third moves to index 3 and kept ends at 6. makeShape relies on
  // this check when it indexes the vertices.
  for (std::size_t t = 0; t < indices.size(); t += 3) {
    if (indices[t] < count && indices[t + 1] < count && indices[t + 2] < count) {
      std::copy_n(indices.begin() + static_cast<std::ptrdiff_t>(t), 3,
                  indices.begin() + static_cast<std::ptrdiff_t>(kept));
      kept += 3;
    }
  }
  if (kept != indices.size()) {
    log("mesh collider: " + std::to_string((indices.size() - kept) / 3) +
        " triangles refer to missing vertices; dropped");
    indices.resize(kept);
  }
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  shapeChanged();
}

void MeshCollider::setConvex(bool value) {
  if (value == convex_) return;
  convex_ = value;
  shapeChanged();
}

std::unique_ptr<btCollisionShape> MeshCollider::makeShape(glm::vec3 scale, bool dynamic) const {
  if (indices_.empty()) return std::make_unique<btEmptyShape>();
  if (convex_ || dynamic) {
    // Bullet cannot move a concave triangle soup dynamically; its hull is the usual stand-in.
    auto hull = std::make_unique<btConvexHullShape>();
    // Only vertices used by a triangle shape the hull. Passing false puts off the bounds update to
    // the single recalculation below.
    for (std::uint32_t i : indices_) hull->addPoint(toBt(vertices_[i] * scale), false);
    hull->recalcLocalAabb();
    hull->setMargin(kHullMargin);
    return hull;
  }
  auto mesh = std::make_unique<btTriangleMesh>(true, false);
  for (std::size_t t = 0; t < indices_.size(); t += 3) {
    // The scale is baked into the points, so a new scale needs a new shape. False skips Bullet's
    // search for duplicate vertices.
    mesh->addTriangle(toBt(vertices_[indices_[t]] * scale), toBt(vertices_[indices_[t + 1]] * scale),
                      toBt(vertices_[indices_[t + 2]] * scale), false);
  }
  return std::make_unique<OwnedTriangleMeshShape>(std::move(mesh));
}

}  // namespace engine
