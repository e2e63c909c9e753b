#pragma once
// A rigid body: makes the first collider of its object move under physics (dynamic) or follow
// the object's transform (kinematic). Settings live on the component and survive the object
// being switched off; the simulated state (velocity, forces) starts afresh each time the body
// enters the world. See physics_world.h for how bodies, colliders and contacts fit together.
#include <cstdint>
#include <glm/glm.hpp>

#include "engine/component.h"

class btRigidBody;

namespace engine {

class PhysicsWorld;

// How addForce reads its vector: a force or an acceleration acts over the next step; an
// impulse or a velocity change acts at once. Acceleration and VelocityChange ignore the mass.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Axis locks in world axes, combined with |.
enum RigidbodyConstraints : std::uint32_t {
  kFreezeNone = 0,
  kFreezePositionX = 1U << 0,
  kFreezePositionY = 1U << 1,
  kFreezePositionZ = 1U << 2,
  kFreezeRotationX = 1U << 3,
  kFreezeRotationY = 1U << 4,
  kFreezeRotationZ = 1U << 5,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

class Rigidbody final : public ComponentOf<Rigidbody> {
 public:
  // The editor values, all of what a copy takes; the copy enters a world when its object
  // becomes active.
  struct Settings {
    float mass = 1.0F;
    float drag = 0.0F;
    float angularDrag = 0.05F;
    bool useGravity = true;
    bool isKinematic = false;
    std::uint32_t constraints = kFreezeNone;
    friend bool operator==(const Settings&, const Settings&) = default;
  };

  Rigidbody() = default;
  Rigidbody(const Rigidbody& other) = default;
  ~Rigidbody() override;

  const Settings& settings() const { return settings_; }
  // Kilograms, above 0 (smaller values are raised to 1e-4 with a log line).
  float mass() const { return settings_.mass; }
  void setMass(float mass);
  bool useGravity() const { return settings_.useGravity; }
  void setUseGravity(bool value);
  // Switchable both ways at any time; a kinematic body follows its transform and ignores forces.
  bool isKinematic() const { return settings_.isKinematic; }
  void setIsKinematic(bool value);
  // Linear and angular drag per second: each step scales the velocity by 1 / (1 + drag * dt).
  float drag() const { return settings_.drag; }
  void setDrag(float drag);
  float angularDrag() const { return settings_.angularDrag; }
  void setAngularDrag(float drag);
  // RigidbodyConstraints bits.
  std::uint32_t constraints() const { return settings_.constraints; }
  void setConstraints(std::uint32_t constraints);

  // World units per second; locked axes read and stay 0. Zero for a kinematic body. Set while
  // the body is outside a world, the velocity is used when it next enters one.
  glm::vec3 velocity() const;
  void setVelocity(glm::vec3 velocity);
  // Radians per second about world axes.
  glm::vec3 angularVelocity() const;
  void setAngularVelocity(glm::vec3 velocity);

  // No effect on a kinematic body. Forces act in the next step; impulses change the velocity now.
  void addForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(glm::vec3 force, glm::vec3 worldPoint, ForceMode mode = ForceMode::Force);
  void addTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);
  // A push away from `centre`: the strength falls off linearly from `force` at the centre to 0
  // at `radius` (0 = no fall-off, any distance), measured to the nearest point of the body's
  // bounds; bodies farther than `radius` are untouched. The direction runs from the centre,
  // lowered by `upwardsModifier`, to the body's centre of mass, so a positive modifier lifts.
  void addExplosionForce(float force, glm::vec3 centre, float radius, float upwardsModifier = 0.0F,
                         ForceMode mode = ForceMode::Force);

  // True while the body is in a world (its object active, a collider on it, a world present).
  bool isSimulated() const { return sim_.body != nullptr; }
  // The body's centre of mass in world space as of the last step or placement.
  glm::vec3 worldCenterOfMass() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  void settingsChanged();
  void applyVelocityChange(glm::vec3 linear, glm::vec3 angular);

  // The simulation's side: a copy starts at rest and outside every world.
  struct Simulation {
    // Velocities set while outside a world, used when the body next enters one.
    glm::vec3 pendingVelocity{0.0F};
    glm::vec3 pendingAngularVelocity{0.0F};
    bool active = false;  // between onEnable and onDisable: only then may it drive a body
    // Set by the world while this component drives a body.
    PhysicsWorld* world = nullptr;
    btRigidBody* body = nullptr;
    int slot = -1;
  };

  Settings settings_;
  RuntimeState<Simulation> sim_;
};

}  // namespace engine
