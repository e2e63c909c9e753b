#pragma once
// A character-controller body: an upright capsule that game code moves by a vector, not by
// forces. A move sweeps the capsule through the world and slides it along whatever static or
// kinematic geometry it meets (walls stop it, floors carry it), so it never passes through a
// solid; dynamic bodies and triggers do not stop it. Whether it stands on something is read
// from the last move, as phone engines report it: a caller keeps a small downward part in
// every move (its gravity) to stay grounded, and falls by exactly what it moves once nothing is
// below.
//
// The capsule is also a collider of the world, following its object: trigger volumes it enters
// report onTriggerEnter/Exit to the object's components, and dynamic bodies it overlaps are
// pushed away. Sizes are world units; keep the object upright and unscaled (the sweeps use an
// upright capsule of exactly these sizes). Give its object no Rigidbody: the controller is the
// body's only mover.
#include <cstdint>
#include <glm/glm.hpp>

#include "engine/physics/collider.h"

namespace engine {

// Which sides of the capsule touched something during the last move, combined with |.
enum CharacterCollisionFlags : std::uint32_t {
  kCollidedNone = 0,
  kCollidedSides = 1U << 0,
  kCollidedAbove = 1U << 1,
  kCollidedBelow = 1U << 2,
};

class CharacterController final : public ColliderOf<CharacterController> {
 public:
  // The editor values, all of what a copy takes.
  struct Values {
    float radius = 0.5F;
    float height = 2.0F;  // caps included; never less than twice the radius
    // The gap kept between the capsule and what it touches, so the next sweep starts clear of it.
    float skinWidth = 0.02F;
    // Surfaces up to this steep (degrees from level) count as ground below.
    float slopeLimit = 45.0F;
    friend bool operator==(const Values&, const Values&) = default;
  };

  CharacterController() = default;
  CharacterController(const CharacterController&) = default;

  const Values& values() const { return values_; }
  void setRadius(float radius);
  void setHeight(float height);
  void setSkinWidth(float width);
  void setSlopeLimit(float degrees);

  // Moves the object by `motion` (world units, applied now), sliding along what it meets;
  // returns the CharacterCollisionFlags of this move. Without a world or while the object is
  // inactive, the object moves by `motion` unchecked.
  std::uint32_t move(glm::vec3 motion);
  // Whether the last move ended on ground (something below it, no steeper than slopeLimit).
  bool isGrounded() const { return (motion_.flags & kCollidedBelow) != 0; }
  std::uint32_t collisionFlags() const { return motion_.flags; }
  // How far the last move actually took the object, in world units.
  glm::vec3 lastDisplacement() const { return motion_.displacement; }

 private:
  struct Motion {
    std::uint32_t flags = kCollidedNone;
    glm::vec3 displacement{0.0F};
  };
  std::unique_ptr<btCollisionShape> makeShape(glm::vec3 scale, bool dynamic) const override;

  Values values_;
  RuntimeState<Motion> motion_;
};

}  // namespace engine
