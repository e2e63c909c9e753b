#pragma once
// Colliders: the shapes of physics bodies and trigger volumes. Each enabled collider on an
// active object is one body of the world: moved by physics when a Rigidbody on its own object
// drives it, otherwise following its object's world transform. Sizes are in the object's local
// space and scale with its world scale. See physics_world.h for the rules.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/component.h"

class btCollisionShape;

namespace engine {

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
 public:
  // The editor values every collider has, all of what a copy takes of them (a shape's own
  // sizes are plain members of its class, copied along by default).
  struct Settings {
    bool isTrigger = false;
    glm::vec3 center{0.0F};
    float friction = 0.6F;
    float bounciness = 0.0F;
    friend bool operator==(const Settings&, const Settings&) = default;
  };

  ~Collider() override;

  const Settings& settings() const { return settings_; }
  // A trigger reports overlaps (onTriggerEnter/Exit) and pushes nothing.
  bool isTrigger() const { return settings_.isTrigger; }
  void setIsTrigger(bool value);
  // Offset of the shape from the object's origin, in local space.
  glm::vec3 center() const { return settings_.center; }
  void setCenter(glm::vec3 center);
  // Surface material; a contact uses the average of both colliders' values.
  float friction() const { return settings_.friction; }
  void setFriction(float friction);
  float bounciness() const { return settings_.bounciness; }
  void setBounciness(float bounciness);

  // The Rigidbody that moves this collider, or null (static or following its transform).
  Rigidbody* attachedRigidbody() const;
  // True while the collider is a body of a world.
  bool isInWorld() const { return sim_.slot >= 0; }

  void onEnable() override;
  void onDisable() override;

 protected:
  Collider();
  Collider(const Collider& other);  // the default copy, made where the Bullet shape is complete
  // Subclasses call this when a setting that shapes the body changed.
  void shapeChanged();
  // The Bullet shape for a world scale (each component positive); `dynamic` says whether a
  // dynamic body will carry it (only shapes that answer true to dependsOnMotion care).
  virtual std::unique_ptr<btCollisionShape> makeShape(glm::vec3 scale, bool dynamic) const = 0;
  virtual bool dependsOnMotion() const { return false; }

 private:
  friend class PhysicsWorld;
  // The world's side: a copy makes its own shape and is in no world yet.
  struct Simulation {
    // Owned by the component, used by the world's body while the collider is in it.
    std::unique_ptr<btCollisionShape> shape;
    glm::vec3 shapeScale{0.0F};
    bool shapeDirty = true;
    bool shapeDynamic = false;
    PhysicsWorld* world = nullptr;
    int slot = -1;
  };

  Settings settings_;
  RuntimeState<Simulation> sim_;
};

// Gives a collider class cloning by copy, like ComponentOf does for other components.
template <class T>
class ColliderOf : public Collider {
 protected:
  ColliderOf() = default;
  ColliderOf(const ColliderOf& other) = default;

 private:
  std::unique_ptr<Component> cloneComponent() const override {
    return std::make_unique<T>(static_cast<const T&>(*this));
  }
};

class BoxCollider final : public ColliderOf<BoxCollider> {
 public:
  BoxCollider() = default;
  BoxCollider(const BoxCollider&) = default;
  glm::vec3 size() const { return size_; }
  void setSize(glm::vec3 size);

 private:
  std::unique_ptr<btCollisionShape> makeShape(glm::vec3 scale, bool dynamic) const override;
  glm::vec3 size_{1.0F};
};

class SphereCollider final : public ColliderOf<SphereCollider> {
 public:
  SphereCollider() = default;
  SphereCollider(const SphereCollider&) = default;
  // Scaled by the largest component of the world scale.
  float radius() const { return radius_; }
  void setRadius(float radius);

 private:
  std::unique_ptr<btCollisionShape> makeShape(glm::vec3 scale, bool dynamic) const override;
  float radius_ = 0.5F;
};

// A capsule along one local axis (0 = x, 1 = y, 2 = z); `height` is the full length, caps
// included (never less than twice the radius).
class CapsuleCollider final : public ColliderOf<CapsuleCollider> {
 public:
  CapsuleCollider() = default;
  CapsuleCollider(const CapsuleCollider&) = default;
  float radius() const { return radius_; }
  void setRadius(float radius);
  float height() const { return height_; }
  void setHeight(float height);
  int direction() const { return direction_; }
  void setDirection(int axis);

 private:
  std::unique_ptr<btCollisionShape> makeShape(glm::vec3 scale, bool dynamic) const override;
  float radius_ = 0.5F;
  float height_ = 2.0F;
  int direction_ = 1;
};

// A triangle mesh, replaceable at run time. A non-convex mesh suits static and kinematic
// bodies; on a dynamic body (or with setConvex(true)) the convex hull of its vertices is used,
// with a 0.01 collision margin outside the hull. An empty mesh collides with nothing.
class MeshCollider final : public ColliderOf<MeshCollider> {
 public:
  MeshCollider() = default;
  MeshCollider(const MeshCollider&) = default;
  // Indices come in threes; an index outside `vertices` drops its triangle with a log line.
  void setMesh(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices);
  const std::vector<glm::vec3>& vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& indices() const { return indices_; }
  bool convex() const { return convex_; }
  void setConvex(bool value);

 private:
  std::unique_ptr<btCollisionShape> makeShape(glm::vec3 scale, bool dynamic) const override;
  bool dependsOnMotion() const override { return true; }
  std::vector<glm::vec3> vertices_;
  std::vector<std::uint32_t> indices_;
  bool convex_ = false;
};

}  // namespace engine
