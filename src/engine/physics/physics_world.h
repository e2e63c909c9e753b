#pragma once
// The rigid-body world: a Bullet dynamics world behind the object-level view of colliders,
// rigid bodies, layers, triggers and rays. Add one to the app (addSystem) before objects with
// colliders become active; each fixed step it
//   1. brings bodies up to date with their objects: a body that follows its transform is placed
//      where the transform is (or, far from anything it could touch, parked: see kReach), a
//      dynamic body whose transform game code changed is teleported there (velocity kept), a
//      changed layer or world scale rebuilds the body;
//   2. steps Bullet once by exactly the fixed step;
//   3. writes each dynamic body's placement back to its transform;
//   4. compares the touching pairs with those of the last step and delivers contact enter, stay
//      and exit and trigger enter and exit to every component of both objects.
//
// Rules of this world (choices where phone engines and Bullet differ):
// - Bodies. Every enabled collider on an active object is one body. The first such collider
//   of an object with an enabled Rigidbody is driven by it: dynamic, or kinematic when the
//   Rigidbody says so. Every other collider (no Rigidbody on its object, a second collider, a
//   collider on a child of a Rigidbody's object) follows its object's world transform. Such a
//   body stays static until its transform first changes and is kinematic from then on, so
//   colliders that game code moves (tiles) are tracked and colliders that never move cost
//   nothing. A collider never touches or triggers the Rigidbody whose object it sits on or
//   under (it counts as part of that body, though it adds no mass).
// - Motion by transform is a teleport: a body that follows its transform has zero velocity, so
//   it pushes by overlap only and drags nothing along by friction (a body standing on a sliding
//   tile stays where it is unless carried by its parent transform).
// - Contacts (enter, stay, exit) are reported between two colliders that are not triggers when
//   at least one is a dynamic body. Trigger enter and exit are reported for any pair in which
//   at least one is a trigger, rigid body or not, including static and kinematic ones moved by
//   their transforms; two colliders that never move report nothing. Both need layers that
//   collide in the collision matrix.
// - Touching means Bullet keeps a contact point for the pair: overlapping, or closer than about
//   2 % of the smaller shape's size. Entries go to every component of both objects, enabled or
//   not (a switched-off component can switch itself on in response), one pair after another;
//   a Collision's normal points from the other body towards the receiver, relativeVelocity is
//   the other body's velocity minus the receiver's before the step, and an exit carries the
//   pair's last contact.
// - Leaving the world (object switched off, collider or Rigidbody disabled, destroyed) ends the
//   body's pairs silently: neither side hears an exit, and nothing is ever delivered about a
//   body that has left. Pairs survive a body being rebuilt (kinematic switch, layer, size,
//   mesh), and end with an exit when the rebuilt body no longer pairs.
// - Rays see the bodies as of the last step, plus bodies added since (call syncTransforms()
//   first to see transforms moved since the step), never hit a convex collider they start
//   inside, and skip triggers unless setQueriesHitTriggers(true): a trigger volume under the
//   runner would otherwise hide every fall.
// - Surface values combine by average; gravity defaults to (0, -9.81, 0).
// - Keep shapes that touch within about 1:1000 of each other in size: under a 1-unit capsule, a
//   4000-unit floor box loses contacts in Bullet's convex test (the track's 48-unit tiles are fine).
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <memory>
#include <vector>

#include "engine/app.h"

class btCollisionWorld;
class btTransform;

namespace engine {

class Collider;
class Rigidbody;

// How close (world units, on every axis, bounds to bounds) a body that follows its transform
// must come to something it could touch before it is kept placed every step: several steps of
// the fastest track (200 units a second, 4 a step) and of a falling body.
constexpr float kReach = 16.0F;

constexpr int kLayerCount = 32;
constexpr int kIgnoreRaycastLayer = 2;
constexpr std::uint32_t kAllLayers = 0xFFFFFFFFU;
// What rays test when no mask is given: every layer but "Ignore Raycast".
constexpr std::uint32_t kDefaultRaycastLayers = ~(1U << kIgnoreRaycastLayer);

struct RaycastHit {
  Collider* collider = nullptr;      // valid for the rest of the frame at least
  GameObject* gameObject = nullptr;  // the collider's object
  glm::vec3 point{0.0F};
  glm::vec3 normal{0.0F};
  float distance = 0.0F;
};

class PhysicsWorld final : public System {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The current app's world, or null.
  static PhysicsWorld* find();

  glm::vec3 gravity() const { return gravity_; }
  void setGravity(glm::vec3 gravity);

  // The collision matrix, symmetric, every pair colliding by default; a project setting made at
  // start-up. Changing it re-files the bodies on the two layers. Layers outside 0-31 are refused
  // with a log line.
  void setLayerCollision(int layerA, int layerB, bool collide);
  bool layersCollide(int layerA, int layerB) const;

  // Followers far from anything they could touch are left asleep where they were (on by
  // default; see syncBodies). Off places every body every step, as a reference for tests.
  bool parksFarBodies() const { return parksFarBodies_; }
  void setParksFarBodies(bool value) { parksFarBodies_ = value; }

  bool queriesHitTriggers() const { return queriesHitTriggers_; }
  void setQueriesHitTriggers(bool value) { queriesHitTriggers_ = value; }

  // The nearest collider along the ray within maxDistance (unlimited by default) on the layers
  // of layerMask. False, with `hit` untouched, when nothing is hit or the direction is zero.
  bool raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit,
               float maxDistance = std::numeric_limits<float>::infinity(),
               std::uint32_t layerMask = kDefaultRaycastLayers) const;

  // Places every body that follows its transform (and teleports dynamic ones moved by game
  // code) now rather than at the next step, so a ray sees them where their objects are.
  void syncTransforms();

  // Bodies in the world and touching pairs tracked since the last step.
  std::size_t bodyCount() const;
  std::size_t pairCount() const;

  // For queries of the physics sources themselves (the character controller's sweeps): the
  // Bullet world, and the collider of the body whose user index is `slot` (null if none).
  btCollisionWorld* bulletWorld() const;
  Collider* colliderInSlot(int slot) const;

  void physicsStep(float dt) override;

 private:
  friend class Collider;
  friend class Rigidbody;
  struct Impl;
  struct Body;
  struct Pair;
  struct Event;

  // ---- for the components ----
  void addCollider(Collider& collider);
  // `rebindObject` is false only when the object itself is being torn down.
  void removeCollider(Collider& collider, bool rebindObject = true);
  void colliderChanged(Collider& collider);
  // A Rigidbody of `object` was enabled or disabled (`leaving`).
  void rigidbodyChanged(GameObject& object, const Rigidbody* leaving);
  Rigidbody* driverOf(int slot) const;
  // Where the body's centre of mass is as of the last step (a parked body: where it would be).
  glm::vec3 centerOfMassOf(int slot) const;

  static Rigidbody* activeRigidbody(const GameObject& object, const Rigidbody* leaving);
  static Collider* primaryCollider(const GameObject& object);
  int allocSlot();
  void configure(int slot);
  void rebind(GameObject& object, const Rigidbody* leaving);
  void syncBodies(bool updateAabbs);
  void place(Body& body, const btTransform& placement, bool updateAabb);
  void placeOrPark();
  void writeBack();
  void gatherPairs();
  void deliver();
  bool alive(int slot, std::uint64_t serial) const;
  Rigidbody* ownerOf(const GameObject& object, Rigidbody* driver) const;
  bool pairAllowed(int slotA, int slotB) const;

  std::unique_ptr<Impl> impl_;
  std::vector<Body> bodies_;
  std::vector<int> freeSlots_;
  std::vector<int> live_;  // slots of bodies in the world, in no particular order
  std::vector<Pair> previous_;
  std::vector<Pair> current_;
  std::vector<Event> events_;
  std::array<std::uint32_t, kLayerCount> matrix_{};
  glm::vec3 gravity_{0.0F, -9.81F, 0.0F};
  std::uint64_t nextSerial_ = 0;
  bool queriesHitTriggers_ = false;
  bool parksFarBodies_ = true;
};

}  // namespace engine
