#include "engine/physics/physics_world.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics/bullet_math.h"
#include "engine/physics/bullet_memory.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace engine {

using bullet::toBt;
using bullet::toGlm;

namespace {

// Surface values combine by average, as phone engines do by default; Bullet multiplies.
btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

struct Pose {
  glm::vec3 position{0.0F};
  glm::quat rotation{1.0F, 0.0F, 0.0F, 0.0F};
  glm::vec3 scale{1.0F};
};

// World placement composed down the parent chain (translation, rotation, scale), the same
// composition the transform's matrices make, without building matrices.
Pose worldPose(const GameObject& object) {
  constexpr int kMaxDepth = 32;
  const GameObject* chain[kMaxDepth];
  int depth = 0;
  for (const GameObject* o = &object; o; o = o->parent()) {
    if (depth == kMaxDepth) {
      const Transform& t = object.transform();
      return {t.position(), t.rotation(), t.lossyScale()};
    }
    chain[depth++] = o;
  }
  Pose pose;
  for (int i = depth - 1; i >= 0; --i) {
    const Transform& t = chain[i]->transform();
    pose.position += pose.rotation * (pose.scale * t.localPosition());
    pose.rotation = pose.rotation * t.localRotation();
    pose.scale *= t.localScale();
  }
  return pose;
}

// Shapes take a positive scale; a zero or negative component is taken by size, kept above 0.
glm::vec3 shapeScale(glm::vec3 scale) { return glm::max(glm::abs(scale), glm::vec3(1e-4F)); }

btTransform bodyTransform(const Pose& pose, glm::vec3 center) {
  const glm::vec3 origin = pose.position + pose.rotation * (center * pose.scale);
  return btTransform(toBt(pose.rotation), toBt(origin));
}

struct ChainKeys {
  std::uint64_t structure = 0;  // which objects make up the chain
  std::uint64_t versions = 0;   // sum of their transform versions: grows with every change
};

ChainKeys chainKeys(const GameObject& object) {
  ChainKeys k{1469598103934665603ULL, 0};
  for (const GameObject* o = &object; o; o = o->parent()) {
    k.structure = (k.structure ^ reinterpret_cast<std::uintptr_t>(o)) * 1099511628211ULL;
    k.versions += o->transform().version();
  }
  return k;
}

bool isAncestorOrSelf(const GameObject& ancestor, const GameObject& object) {
  for (const GameObject* o = &object; o; o = o->parent()) {
    if (o == &ancestor) return true;
  }
  return false;
}

// Bullet's damping d scales velocity by (1 - d)^dt; drag here means 1 / (1 + drag * dt) per
// fixed step.
btScalar dampingFor(float drag) {
  if (drag <= 0.0F) return 0;
  const double dt = static_cast<double>(Time::kFixedDeltaTime);
  const double d = 1.0 - std::pow(1.0 + dt * static_cast<double>(drag), -1.0 / dt);
  return static_cast<btScalar>(std::clamp(d, 0.0, 1.0));
}

enum class EventKind : std::uint8_t { Enter, Stay, Exit };

// Bullet's own near callback, except that a dynamic body always comes first. With a box that
// moves by teleport as the first body and a round body resting on it as the second, Bullet's
// convex-convex test drops the resting contact on every other step (the body falls through a
// few millimetres and bounces); with the dynamic body first it holds. A body changing between
// dynamic and not is re-added, so a pair never sees both orders.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  auto* first = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* second = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (first->isStaticOrKinematicObject() && !second->isStaticOrKinematicObject()) std::swap(first, second);
  if (!dispatcher.needsCollision(first, second)) return;
  btCollisionObjectWrapper w0(nullptr, first->getCollisionShape(), first, first->getWorldTransform(), -1, -1);
  btCollisionObjectWrapper w1(nullptr, second->getCollisionShape(), second, second->getWorldTransform(), -1, -1);
  if (!pair.m_algorithm) pair.m_algorithm = dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  if (!pair.m_algorithm) return;
  btManifoldResult result(&w0, &w1);
  if (info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE) {
    pair.m_algorithm->processCollision(&w0, &w1, info, &result);
  } else {
    const btScalar toi = pair.m_algorithm->calculateTimeOfImpact(first, second, info, &result);
    if (info.m_timeOfImpact > toi) info.m_timeOfImpact = toi;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Internal records

struct PhysicsWorld::Body {
  std::unique_ptr<btRigidBody> bt;
  Collider* collider = nullptr;
  GameObject* object = nullptr;
  Rigidbody* driver = nullptr;  // moves this body; null: it follows its transform
  Rigidbody* owner = nullptr;   // the body this collider belongs to (driver, or one above it)
  Handle colliderHandle;
  Handle objectHandle;
  std::uint64_t serial = 0;  // 0: free slot; never reused, so old pairs cannot alias a new body
  ChainKeys keys;
  glm::vec3 scale{1.0F};  // signed world scale, for the centre offset
  glm::vec3 preVelocity{0.0F};
  int layer = 0;
  int liveIndex = -1;
  bool dynamic = false;
  bool trigger = false;
  bool moving = false;  // a follower whose transform has changed at least once
  // A follower out of reach of everything it could touch is left where Bullet last had it,
  // asleep, with the placement its object has now kept here (see syncBodies).
  bool parked = false;
  bool placed = false;  // this step's placement is known (pending) and not yet applied
  btTransform pending;
};

struct PhysicsWorld::Pair {
  std::uint64_t serialA = 0;  // serialA < serialB
  std::uint64_t serialB = 0;
  int slotA = -1;
  int slotB = -1;
  Handle objectA, objectB, colliderA, colliderB;
  glm::vec3 point{0.0F};
  glm::vec3 normal{0.0F};  // from B towards A
  glm::vec3 velocityA{0.0F};
  glm::vec3 velocityB{0.0F};
  bool trigger = false;
  bool operator<(const Pair& o) const { return serialA != o.serialA ? serialA < o.serialA : serialB < o.serialB; }
  bool sameKey(const Pair& o) const { return serialA == o.serialA && serialB == o.serialB; }
};

struct PhysicsWorld::Event {
  Pair pair;
  EventKind kind = EventKind::Enter;
};

struct PhysicsWorld::Impl {
  // Decides which new broadphase pairs exist at all: layers, compounds, and no pair between two
  // non-trigger bodies unless one is dynamic (kinematic boxes over a static floor would
  // otherwise fill the pair cache for nothing).
  struct PairFilter final : btOverlapFilterCallback {
    const PhysicsWorld* world = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
      const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
      const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
      return world->pairAllowed(oa->getUserIndex(), ob->getUserIndex());
    }
  };

  struct RayFilter final : btCollisionWorld::ClosestRayResultCallback {
    RayFilter(const btVector3& from, const btVector3& to, const PhysicsWorld& w, std::uint32_t mask, bool triggers)
        : ClosestRayResultCallback(from, to), world(w), layerMask(mask), hitTriggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const Body& b = world.bodies_[static_cast<std::size_t>(o->getUserIndex())];
      if (((layerMask >> b.layer) & 1U) == 0) return false;
      if (!hitTriggers && b.trigger) return false;
      return !startsDeepInside(*o);
    }
    // A ray never hits a convex shape it starts inside, but Bullet finds that out by a full
    // convex cast; the runner's ground ray starts inside the runner every step. Round shapes
    // with the start well inside (not near the surface, where the cast decides) are left out.
    bool startsDeepInside(const btCollisionObject& o) const {
      constexpr btScalar kDeep = btScalar(0.9);
      const btCollisionShape* shape = o.getCollisionShape();
      const btVector3 p = o.getWorldTransform().invXform(m_rayFromWorld);
      if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius() * kDeep;
        return p.length2() < r * r;
      }
      if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        const auto* capsule = static_cast<const btCapsuleShape*>(shape);
        const int up = capsule->getUpAxis();
        btVector3 onAxis(0, 0, 0);
        onAxis[up] = btMax(-capsule->getHalfHeight(), btMin(p[up], capsule->getHalfHeight()));
        const btScalar r = capsule->getRadius() * kDeep;
        return (p - onAxis).length2() < r * r;
      }
      return false;
    }
    const PhysicsWorld& world;
    std::uint32_t layerMask;
    bool hitTriggers;
  };

  // Bullet's solver grows its work arrays to the most contacts it has met and keeps them; a
  // run meets more over its first minutes. Room for well over a run's contacts is taken here.
  struct Solver final : btSequentialImpulseConstraintSolver {
    Solver() {
      constexpr int kBodies = 256;
      constexpr int kContacts = 256;
      m_tmpSolverBodyPool.reserve(kBodies);
      m_tmpSolverContactConstraintPool.reserve(kContacts);
      m_tmpSolverContactFrictionConstraintPool.reserve(2 * kContacts);
      m_orderTmpConstraintPool.reserve(kContacts);
      m_orderFrictionConstraintPool.reserve(2 * kContacts);
    }
  };

  // Its lists of bodies grow the same way, by doubling, when a run adds bodies minutes in.
  struct World final : btDiscreteDynamicsWorld {
    World(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c)
        : btDiscreteDynamicsWorld(d, b, s, c) {
      constexpr int kBodies = 512;
      m_collisionObjects.reserve(kBodies);
      m_nonStaticRigidBodies.reserve(kBodies);
    }
  };

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  Solver solver;
  World world{&dispatcher, &broadphase, &solver, &config};
  btEmptyShape placeholder;  // the shape of a body between its creation and its configuration
  PairFilter filter;
  // Bounds of the bodies a follower could pair with (dynamic ones and triggers), this step.
  struct Reacher {
    btVector3 lo, hi;
    std::uint32_t layers = 0;
  };
  std::vector<Reacher> reachers;
  // The parked bodies of this step, with bounds around both where they are and where Bullet
  // has them: what a ray must place before it is cast.
  struct ParkedBody {
    int slot = -1;
    std::uint64_t serial = 0;
    btVector3 lo, hi;
  };
  std::vector<ParkedBody> parked;
};

// ---------------------------------------------------------------------------------------------
// Construction

PhysicsWorld::PhysicsWorld() : impl_((bullet::installMemory(), std::make_unique<Impl>())) {
  // What adding a body takes from Bullet's heap (its body, its broadphase entry and tree leaf,
  // a box), kept ready for a world of a few hundred bodies: a run adds its last new bodies
  // minutes in, when a pool grows or a stage shows a kind for the first time.
  constexpr int kBodiesReady = 256;
  bullet::reserveBlocks(sizeof(btRigidBody), kBodiesReady);
  bullet::reserveBlocks(sizeof(btDbvtProxy), kBodiesReady);
  bullet::reserveBlocks(sizeof(btDbvtNode), 2 * kBodiesReady);  // leaves and the inner nodes above them
  // Every collider keeps its shape while its object waits in a pool: far more shapes than bodies.
  constexpr int kShapesReady = 1024;
  bullet::reserveBlocks(sizeof(btBoxShape), kShapesReady);
  bullet::reserveBlocks(sizeof(btSphereShape), kBodiesReady);
  impl_->filter.world = this;
  impl_->dispatcher.setNearCallback(&nearCallback);
  impl_->world.getPairCache()->setOverlapFilterCallback(&impl_->filter);
  impl_->world.setGravity(toBt(gravity_));
  // Only active bodies get their bounds recomputed each step; static ones never move, and a
  // follower that moves turns kinematic and active.
  impl_->world.setForceUpdateAllAabbs(false);
  impl_->reachers.reserve(512);
  impl_->parked.reserve(512);
  impl_->world.getSimulationIslandManager()->getUnionFind().allocate(512);
  gCalculateCombinedFrictionCallback = &averageFriction;
  gCalculateCombinedRestitutionCallback = &averageRestitution;
  matrix_.fill(kAllLayers);
  constexpr std::size_t kReserve = 512;
  bodies_.reserve(kReserve);
  live_.reserve(kReserve);
  previous_.reserve(kReserve);
  current_.reserve(kReserve);
  events_.reserve(kReserve);
}

PhysicsWorld::~PhysicsWorld() {
  for (int slot : live_) {
    Body& b = bodies_[static_cast<std::size_t>(slot)];
    impl_->world.removeRigidBody(b.bt.get());
    b.collider->sim_.slot = -1;
    b.collider->sim_.world = nullptr;
    if (b.driver && b.driver->sim_.slot == slot) {
      b.driver->sim_.body = nullptr;
      b.driver->sim_.slot = -1;
      b.driver->sim_.world = nullptr;
    }
  }
  live_.clear();
  bodies_.clear();
}

PhysicsWorld* PhysicsWorld::find() {
  App* app = App::currentOrNull();
  return app ? app->system<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::setGravity(glm::vec3 gravity) {
  gravity_ = gravity;
  impl_->world.setGravity(toBt(gravity));  // reaches every dynamic body that uses gravity
}

std::size_t PhysicsWorld::bodyCount() const { return static_cast<std::size_t>(impl_->world.getNumCollisionObjects()); }

std::size_t PhysicsWorld::pairCount() const { return previous_.size(); }

btCollisionWorld* PhysicsWorld::bulletWorld() const { return &impl_->world; }

Collider* PhysicsWorld::colliderInSlot(int slot) const {
  if (slot < 0 || static_cast<std::size_t>(slot) >= bodies_.size()) return nullptr;
  return bodies_[static_cast<std::size_t>(slot)].collider;
}

// ---------------------------------------------------------------------------------------------
// Layers

void PhysicsWorld::setLayerCollision(int layerA, int layerB, bool collide) {
  if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount) {
    log("physics: layer collision " + std::to_string(layerA) + "/" + std::to_string(layerB) +
        " refused: layers are 0-31");
    return;
  }
  if (layersCollide(layerA, layerB) == collide) return;
  const auto a = static_cast<std::size_t>(layerA);
  const auto b = static_cast<std::size_t>(layerB);
  if (collide) {
    matrix_[a] |= 1U << layerB;
    matrix_[b] |= 1U << layerA;
  } else {
    matrix_[a] &= ~(1U << layerB);
    matrix_[b] &= ~(1U << layerA);
  }
  // Existing broadphase pairs were filtered under the old matrix: file the bodies again.
  for (std::size_t i = 0; i < live_.size(); ++i) {
    const int slot = live_[i];
    const int layer = bodies_[static_cast<std::size_t>(slot)].layer;
    if (layer == layerA || layer == layerB) configure(slot);
  }
}

bool PhysicsWorld::layersCollide(int layerA, int layerB) const {
  if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount) return false;
  return ((matrix_[static_cast<std::size_t>(layerA)] >> layerB) & 1U) != 0;
}

bool PhysicsWorld::pairAllowed(int slotA, int slotB) const {
  const Body& a = bodies_[static_cast<std::size_t>(slotA)];
  const Body& b = bodies_[static_cast<std::size_t>(slotB)];
  if (!layersCollide(a.layer, b.layer)) return false;
  if (a.owner && a.owner == b.owner) return false;  // parts of one rigid body
  if (a.trigger || b.trigger) return true;
  return a.dynamic || b.dynamic;
}

// ---------------------------------------------------------------------------------------------
// Bodies

Rigidbody* PhysicsWorld::activeRigidbody(const GameObject& object, const Rigidbody* leaving) {
  for (const auto& c : object.components()) {
    auto* rb = dynamic_cast<Rigidbody*>(c.get());
    if (rb && rb != leaving && rb->sim_.active) return rb;
  }
  return nullptr;
}

Collider* PhysicsWorld::primaryCollider(const GameObject& object) {
  for (const auto& c : object.components()) {
    auto* col = dynamic_cast<Collider*>(c.get());
    if (col && col->sim_.slot >= 0) return col;
  }
  return nullptr;
}

Rigidbody* PhysicsWorld::ownerOf(const GameObject& object, Rigidbody* driver) const {
  if (driver) return driver;
  for (const GameObject* o = &object; o; o = o->parent()) {
    if (Rigidbody* rb = activeRigidbody(*o, nullptr)) return rb;
  }
  return nullptr;
}

Rigidbody* PhysicsWorld::driverOf(int slot) const {
  return slot >= 0 ? bodies_[static_cast<std::size_t>(slot)].driver : nullptr;
}

glm::vec3 PhysicsWorld::centerOfMassOf(int slot) const {
  const Body& b = bodies_[static_cast<std::size_t>(slot)];
  return toGlm(b.placed ? b.pending.getOrigin() : b.bt->getCenterOfMassPosition());
}

int PhysicsWorld::allocSlot() {
  if (!freeSlots_.empty()) {
    const int slot = freeSlots_.back();
    freeSlots_.pop_back();
    return slot;
  }
  bodies_.emplace_back();
  return static_cast<int>(bodies_.size()) - 1;
}

void PhysicsWorld::addCollider(Collider& collider) {
  if (collider.sim_.slot >= 0) return;
  GameObject& object = collider.gameObject();
  const int slot = allocSlot();
  Body& b = bodies_[static_cast<std::size_t>(slot)];
  b.collider = &collider;
  b.object = &object;
  b.colliderHandle = collider.handle();
  b.objectHandle = object.handle();
  b.serial = ++nextSerial_;
  b.driver = nullptr;
  b.dynamic = false;
  b.moving = false;
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &impl_->placeholder);
  if (b.bt) {
    // A slot keeps its Bullet body when its collider leaves: a pooled object coming back gets a
    // body made afresh in the same memory, exactly as a new one, without a trip to the heap.
    b.bt->~btRigidBody();
    new (b.bt.get()) btRigidBody(info);
  } else {
    b.bt = std::make_unique<btRigidBody>(info);
  }
  b.bt->setUserIndex(slot);
  b.liveIndex = static_cast<int>(live_.size());
  live_.push_back(slot);
  collider.sim_.slot = slot;
  collider.sim_.world = this;
  if (primaryCollider(object) == &collider) b.driver = activeRigidbody(object, nullptr);
  configure(slot);
  rebind(object, nullptr);  // a collider that came first may have lost its Rigidbody to this one
}

void PhysicsWorld::removeCollider(Collider& collider, bool rebindObject) {
  const int slot = collider.sim_.slot;
  if (slot < 0) return;
  Body& b = bodies_[static_cast<std::size_t>(slot)];
  impl_->world.removeRigidBody(b.bt.get());
  if (b.driver && b.driver->sim_.slot == slot) {
    b.driver->sim_.body = nullptr;
    b.driver->sim_.slot = -1;
    b.driver->sim_.world = nullptr;
  }
  b.collider = nullptr;
  b.object = nullptr;
  b.driver = nullptr;
  b.owner = nullptr;
  b.serial = 0;
  const int last = live_.back();
  live_[static_cast<std::size_t>(b.liveIndex)] = last;
  bodies_[static_cast<std::size_t>(last)].liveIndex = b.liveIndex;
  live_.pop_back();
  b.liveIndex = -1;
  freeSlots_.push_back(slot);
  collider.sim_.slot = -1;
  collider.sim_.world = nullptr;
  if (rebindObject) rebind(collider.gameObject(), nullptr);
}

void PhysicsWorld::colliderChanged(Collider& collider) {
  if (collider.sim_.slot >= 0) configure(collider.sim_.slot);
}

void PhysicsWorld::rigidbodyChanged(GameObject& object, const Rigidbody* leaving) {
  rebind(object, leaving);
  // Colliders below this object count as parts of the nearest Rigidbody above them; only new
  // pairs read that, so the owner is updated in place.
  for (int slot : live_) {
    Body& b = bodies_[static_cast<std::size_t>(slot)];
    if (b.driver || !isAncestorOrSelf(object, *b.object)) continue;
    b.owner = ownerOf(*b.object, nullptr);  // `leaving` is no longer active, so never found
  }
}

void PhysicsWorld::rebind(GameObject& object, const Rigidbody* leaving) {
  if (!object.activeInHierarchy()) return;  // its colliders are leaving the world one by one
  Rigidbody* rb = activeRigidbody(object, leaving);
  Collider* primary = primaryCollider(object);
  const auto& components = object.components();
  for (std::size_t i = 0; i < components.size(); ++i) {
    auto* col = dynamic_cast<Collider*>(components[i].get());
    if (!col || col->sim_.slot < 0) continue;
    Rigidbody* want = col == primary ? rb : nullptr;
    Body& b = bodies_[static_cast<std::size_t>(col->sim_.slot)];
    if (b.driver == want) continue;
    if (b.driver && b.driver->sim_.slot == col->sim_.slot) {
      b.driver->sim_.body = nullptr;
      b.driver->sim_.slot = -1;
      b.driver->sim_.world = nullptr;
    }
    b.driver = want;
    configure(col->sim_.slot);
  }
}

// (Re)builds a body from its components and adds it to the Bullet world with the current
// placement of its object. Velocity survives while the body stays dynamic.
void PhysicsWorld::configure(int slot) {
  Body& b = bodies_[static_cast<std::size_t>(slot)];
  btRigidBody& body = *b.bt;
  Collider& c = *b.collider;
  GameObject& o = *b.object;
  btDiscreteDynamicsWorld& w = impl_->world;

  const bool wasDynamic = b.dynamic && body.getBroadphaseHandle() != nullptr;
  glm::vec3 linear{0.0F};
  glm::vec3 angular{0.0F};
  if (wasDynamic) {
    linear = toGlm(body.getLinearVelocity());
    angular = toGlm(body.getAngularVelocity());
  }
  if (body.getBroadphaseHandle()) w.removeRigidBody(&body);

  Rigidbody* rb = b.driver;
  const bool dynamic = rb && !rb->settings_.isKinematic;
  if (dynamic && !wasDynamic) {
    linear = rb->sim_.pendingVelocity;
    angular = rb->sim_.pendingAngularVelocity;
  }
  if (rb) {
    rb->sim_.pendingVelocity = glm::vec3(0.0F);
    rb->sim_.pendingAngularVelocity = glm::vec3(0.0F);
  }
  b.dynamic = dynamic;
  b.parked = false;
  b.placed = false;
  b.trigger = c.settings_.isTrigger;
  b.layer = o.layer();
  b.owner = ownerOf(o, rb);

  const Pose pose = worldPose(o);
  b.scale = pose.scale;
  const glm::vec3 scale = shapeScale(pose.scale);
  if (!c.sim_.shape || c.sim_.shapeDirty || scale != c.sim_.shapeScale ||
      (c.dependsOnMotion() && c.sim_.shapeDynamic != dynamic)) {
    std::unique_ptr<btCollisionShape> fresh = c.makeShape(scale, dynamic);
    body.setCollisionShape(fresh.get());
    c.sim_.shape = std::move(fresh);
    c.sim_.shapeScale = scale;
    c.sim_.shapeDynamic = dynamic;
    c.sim_.shapeDirty = false;
  }
  body.setCollisionShape(c.sim_.shape.get());

  // Mass first: setMassProps sets or clears the static flag itself.
  if (dynamic) {
    btVector3 inertia(0, 0, 0);
    if (c.sim_.shape->isConvex() || c.sim_.shape->isCompound())
      c.sim_.shape->calculateLocalInertia(rb->settings_.mass, inertia);
    body.setMassProps(rb->settings_.mass, inertia);
  } else {
    body.setMassProps(0, btVector3(0, 0, 0));
  }
  int flags =
      body.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                                   btCollisionObject::CF_NO_CONTACT_RESPONSE);
  const bool kinematic = !dynamic && (rb || b.moving);
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  if (!dynamic && !kinematic) flags |= btCollisionObject::CF_STATIC_OBJECT;
  if (b.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  body.setCollisionFlags(flags);

  if (dynamic) {
    const std::uint32_t k = rb->settings_.constraints;
    body.setLinearFactor(
        btVector3((k & kFreezePositionX) ? 0 : 1, (k & kFreezePositionY) ? 0 : 1, (k & kFreezePositionZ) ? 0 : 1));
    body.setAngularFactor(
        btVector3((k & kFreezeRotationX) ? 0 : 1, (k & kFreezeRotationY) ? 0 : 1, (k & kFreezeRotationZ) ? 0 : 1));
    body.setDamping(dampingFor(rb->settings_.drag), dampingFor(rb->settings_.angularDrag));
  } else {
    body.setLinearFactor(btVector3(1, 1, 1));
    body.setAngularFactor(btVector3(1, 1, 1));
    body.setDamping(0, 0);
    linear = glm::vec3(0.0F);
    angular = glm::vec3(0.0F);
  }
  const bool gravity = dynamic && rb->settings_.useGravity;
  body.setFlags(gravity ? (body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY) : (body.getFlags() | BT_DISABLE_WORLD_GRAVITY));
  body.setGravity(gravity ? toBt(gravity_) : btVector3(0, 0, 0));
  body.setFriction(c.settings_.friction);
  body.setRestitution(c.settings_.bounciness);

  body.setLinearVelocity(toBt(linear) * body.getLinearFactor());
  body.setAngularVelocity(toBt(angular) * body.getAngularFactor());
  body.clearForces();
  const btTransform placement = bodyTransform(pose, c.settings_.center);
  body.setCenterOfMassTransform(placement);
  // A kinematic body's interpolation start would keep its old placement: Bullet would read the
  // jump as a velocity. A placement is a teleport.
  body.setInterpolationWorldTransform(placement);

  // Bodies the game moves must never fall asleep; static ones sleep from the start.
  body.forceActivationState((dynamic || kinematic) ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  w.addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  b.keys = chainKeys(o);
  if (rb) {
    rb->sim_.body = &body;
    rb->sim_.slot = slot;
    rb->sim_.world = this;
  }
}

// ---------------------------------------------------------------------------------------------
// The step

void PhysicsWorld::syncBodies(bool updateAabbs) {
  for (std::size_t i = 0; i < live_.size(); ++i) {
    const int slot = live_[i];
    Body& b = bodies_[static_cast<std::size_t>(slot)];
    b.preVelocity = b.dynamic ? toGlm(b.bt->getLinearVelocity()) : glm::vec3(0.0F);
    const GameObject& o = *b.object;
    if (o.layer() != b.layer) {
      configure(slot);
      continue;
    }
    const ChainKeys k = chainKeys(o);
    if (k.structure == b.keys.structure && k.versions == b.keys.versions) continue;
    if (k.structure != b.keys.structure) {  // re-parented: the owner may differ
      configure(slot);
      continue;
    }
    const Pose pose = worldPose(o);
    if (shapeScale(pose.scale) != b.collider->sim_.shapeScale || (!b.dynamic && !b.driver && !b.moving)) {
      b.moving = true;  // a follower moved for the first time turns kinematic
      configure(slot);
      continue;
    }
    b.scale = pose.scale;
    btRigidBody& body = *b.bt;
    const btTransform t = bodyTransform(pose, b.collider->settings_.center);
    b.keys = k;
    if (b.dynamic) {
      body.setCenterOfMassTransform(t);  // a teleport by game code; velocity kept
      if (updateAabbs) impl_->world.updateSingleAabb(&body);
    } else if (b.trigger || updateAabbs) {
      place(b, t, updateAabbs);
    } else {
      b.pending = t;  // placed, or parked, once every body's place for this step is known
      b.placed = true;
    }
  }
  if (!updateAabbs && parksFarBodies_) {
    placeOrPark();
    return;
  }
  for (std::size_t i = 0; i < live_.size(); ++i) {  // asked for every body where it is
    Body& b = bodies_[static_cast<std::size_t>(live_[i])];
    if (b.placed) place(b, b.pending, updateAabbs);
  }
}

// Same placement as the start of the interpolation: Bullet derives a zero velocity.
void PhysicsWorld::place(Body& b, const btTransform& t, bool updateAabb) {
  btRigidBody& body = *b.bt;
  body.setWorldTransform(t);
  body.setInterpolationWorldTransform(t);
  if (b.parked) {
    b.parked = false;
    body.forceActivationState(DISABLE_DEACTIVATION);
    updateAabb = true;  // Bullet skipped it while asleep: rays must see it where it is now
  }
  b.placed = false;
  if (updateAabb) impl_->world.updateSingleAabb(&body);
}

// Most of the track slides along far from anything it could touch, and re-filing each of those
// bodies in the broadphase every step was most of the step's cost. A body that follows its
// transform, is no trigger, and whose bounds both where it is now and where Bullet last saw it
// lie farther than kReach from every body it could pair with (a dynamic body or a trigger on a
// layer that meets its own) is parked instead: left asleep where it was, its new placement
// kept. It can touch nothing there (no pair between two bodies that are neither dynamic nor
// triggers is ever made), so no contact or trigger changes. It is placed again, woken, as soon
// as anything comes within reach, several steps before it could touch, and before any ray that
// could meet it (raycast).
void PhysicsWorld::placeOrPark() {
  std::vector<Impl::Reacher>& reachers = impl_->reachers;
  reachers.clear();
  for (std::size_t i = 0; i < live_.size(); ++i) {
    const int slot = live_[i];
    const Body& b = bodies_[static_cast<std::size_t>(slot)];
    if (!b.dynamic && !b.trigger) continue;
    Impl::Reacher r;
    b.bt->getCollisionShape()->getAabb(b.bt->getWorldTransform(), r.lo, r.hi);
    r.layers = 1U << b.layer;
    reachers.push_back(r);
  }
  std::vector<Impl::ParkedBody>& parked = impl_->parked;
  parked.clear();
  const btVector3 reach(kReach, kReach, kReach);
  for (std::size_t i = 0; i < live_.size(); ++i) {
    const int slot = live_[i];
    Body& b = bodies_[static_cast<std::size_t>(slot)];
    if (!b.placed) continue;
    btVector3 nowLo;
    btVector3 nowHi;
    b.bt->getCollisionShape()->getAabb(b.pending, nowLo, nowHi);
    // Where Bullet has it: its broadphase bounds (a parked body keeps those of its last place).
    const btBroadphaseProxy* proxy = b.bt->getBroadphaseHandle();
    const btVector3 thenLo = proxy ? proxy->m_aabbMin : nowLo;
    const btVector3 thenHi = proxy ? proxy->m_aabbMax : nowHi;
    const btVector3 lo = nowLo - reach;
    const btVector3 hi = nowHi + reach;
    const btVector3 oldLo = thenLo - reach;
    const btVector3 oldHi = thenHi + reach;
    const std::uint32_t meets = matrix_[static_cast<std::size_t>(b.layer)];
    bool near = false;
    for (const Impl::Reacher& r : reachers) {
      if ((meets & r.layers) == 0) continue;
      if (TestAabbAgainstAabb2(lo, hi, r.lo, r.hi) || TestAabbAgainstAabb2(oldLo, oldHi, r.lo, r.hi)) {
        near = true;
        break;
      }
    }
    if (near) {
      place(b, b.pending, false);
      continue;
    }
    if (!b.parked) {
      b.parked = true;
      b.bt->forceActivationState(ISLAND_SLEEPING);
    }
    Impl::ParkedBody p;
    p.slot = slot;
    p.serial = b.serial;
    p.lo = nowLo;
    p.lo.setMin(thenLo);
    p.hi = nowHi;
    p.hi.setMax(thenHi);
    parked.push_back(p);
  }
}

void PhysicsWorld::syncTransforms() { syncBodies(true); }

void PhysicsWorld::writeBack() {
  for (std::size_t i = 0; i < live_.size(); ++i) {
    Body& b = bodies_[static_cast<std::size_t>(live_[i])];
    if (!b.dynamic) continue;
    const btTransform& t = b.bt->getWorldTransform();
    const glm::quat rotation = toGlm(t.getRotation());
    Transform& tr = b.object->transform();
    tr.setPosition(toGlm(t.getOrigin()) - rotation * (b.collider->settings_.center * b.scale));
    if ((b.driver->settings_.constraints & kFreezeRotation) != kFreezeRotation) tr.setRotation(rotation);
  }
  // Keys after all writes, so a dynamic child of a dynamic parent is not taken as teleported.
  for (std::size_t i = 0; i < live_.size(); ++i) {
    Body& b = bodies_[static_cast<std::size_t>(live_[i])];
    if (b.dynamic) b.keys = chainKeys(*b.object);
  }
}

void PhysicsWorld::gatherPairs() {
  current_.clear();
  btCollisionDispatcher& d = impl_->dispatcher;
  const int manifolds = d.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points <= 0) continue;
    const int s0 = m->getBody0()->getUserIndex();
    const int s1 = m->getBody1()->getUserIndex();
    const Body& b0 = bodies_[static_cast<std::size_t>(s0)];
    const Body& b1 = bodies_[static_cast<std::size_t>(s1)];
    if (b0.serial == 0 || b1.serial == 0) continue;
    int deepest = 0;
    for (int p = 1; p < points; ++p) {
      if (m->getContactPoint(p).getDistance() < m->getContactPoint(deepest).getDistance()) deepest = p;
    }
    const btManifoldPoint& pt = m->getContactPoint(deepest);
    // Bullet's normal lies on body 1 and points towards body 0.
    const bool flip = b0.serial > b1.serial;
    const Body& a = flip ? b1 : b0;
    const Body& b = flip ? b0 : b1;
    Pair pair;
    pair.serialA = a.serial;
    pair.serialB = b.serial;
    pair.slotA = flip ? s1 : s0;
    pair.slotB = flip ? s0 : s1;
    pair.objectA = a.objectHandle;
    pair.objectB = b.objectHandle;
    pair.colliderA = a.colliderHandle;
    pair.colliderB = b.colliderHandle;
    pair.point = (toGlm(pt.getPositionWorldOnA()) + toGlm(pt.getPositionWorldOnB())) * 0.5F;
    const glm::vec3 normal = toGlm(pt.m_normalWorldOnB);
    pair.normal = flip ? -normal : normal;
    pair.velocityA = a.preVelocity;
    pair.velocityB = b.preVelocity;
    pair.trigger = a.trigger || b.trigger;
    current_.push_back(pair);
  }
  std::sort(current_.begin(), current_.end());
  current_.erase(
      std::unique(current_.begin(), current_.end(), [](const Pair& x, const Pair& y) { return x.sameKey(y); }),
      current_.end());

  events_.clear();
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < previous_.size() || j < current_.size()) {
    if (j == current_.size() || (i < previous_.size() && previous_[i] < current_[j])) {
      const Pair& gone = previous_[i++];
      if (alive(gone.slotA, gone.serialA) && alive(gone.slotB, gone.serialB))
        events_.push_back({gone, EventKind::Exit});
    } else if (i == previous_.size() || current_[j] < previous_[i]) {
      events_.push_back({current_[j++], EventKind::Enter});
    } else {
      const Pair& before = previous_[i++];
      const Pair& now = current_[j++];
      if (before.trigger != now.trigger) {  // a collider switched between trigger and solid
        events_.push_back({before, EventKind::Exit});
        events_.push_back({now, EventKind::Enter});
      } else if (!now.trigger) {
        events_.push_back({now, EventKind::Stay});
      }
    }
  }
  previous_.swap(current_);
}

bool PhysicsWorld::alive(int slot, std::uint64_t serial) const {
  if (slot < 0 || static_cast<std::size_t>(slot) >= bodies_.size()) return false;
  const Body& b = bodies_[static_cast<std::size_t>(slot)];
  return b.serial == serial && !b.object->isDestroyPending();
}

void PhysicsWorld::deliver() {
  App* app = App::currentOrNull();
  if (!app) return;
  for (std::size_t e = 0; e < events_.size(); ++e) {
    const Event ev = events_[e];
    const Pair& p = ev.pair;
    for (int side = 0; side < 2; ++side) {
      // Checked again before every entry: an earlier one may have switched either object off.
      const auto pairAlive = [&] { return alive(p.slotA, p.serialA) && alive(p.slotB, p.serialB); };
      if (!pairAlive()) break;
      const bool isA = side == 0;
      GameObject* self = app->resolve(isA ? p.objectA : p.objectB);
      GameObject* other = app->resolve(isA ? p.objectB : p.objectA);
      Component* otherCollider = app->resolveComponent(isA ? p.colliderB : p.colliderA);
      if (!self || !other || !otherCollider) continue;
      Collision collision;
      collision.gameObject = other;
      collision.collider = otherCollider;
      collision.point = p.point;
      collision.normal = isA ? p.normal : -p.normal;
      collision.relativeVelocity = isA ? p.velocityB - p.velocityA : p.velocityA - p.velocityB;
      const auto& components = self->components();
      for (std::size_t c = 0; c < components.size(); ++c) {
        if (!self->activeInHierarchy() || !pairAlive()) break;
        Component& target = *components[c];
        if (p.trigger) {
          if (ev.kind == EventKind::Enter) target.onTriggerEnter(*otherCollider);
          if (ev.kind == EventKind::Exit) target.onTriggerExit(*otherCollider);
        } else if (ev.kind == EventKind::Enter) {
          target.onContactEnter(collision);
        } else if (ev.kind == EventKind::Stay) {
          target.onContactStay(collision);
        } else {
          target.onContactExit(collision);
        }
      }
    }
  }
}

void PhysicsWorld::physicsStep(float dt) {
  if (!(dt > 0.0F)) return;
  syncBodies(false);
  // Bullet checks a share of its pairs for separation each step, as many as it found overlaps
  // in the step: parked bodies find none, which would leave separated pairs in the cache longer
  // than before. Every pair is checked, every step.
  if (parksFarBodies_) impl_->broadphase.m_newpairs = std::numeric_limits<int>::max() / 2;
  // One step of exactly dt: maxSubSteps 0 makes Bullet step by the given time, once.
  impl_->world.stepSimulation(dt, 0, dt);
  writeBack();
  gatherPairs();
  deliver();
}

// ---------------------------------------------------------------------------------------------
// Rays

bool PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance,
                           std::uint32_t layerMask) const {
  const float len2 = glm::dot(direction, direction);
  if (!(len2 > 1e-12F) || !(maxDistance > 0.0F) || live_.empty()) return false;
  const glm::vec3 dir = direction / std::sqrt(len2);
  float length = maxDistance;
  if (!std::isfinite(length)) {
    // As far as the farthest corner of the world's bounds: a ray of 1e30 units would cost Bullet
    // all precision in the hit fraction.
    btVector3 lo;
    btVector3 hi;
    impl_->broadphase.getBroadphaseAabb(lo, hi);
    const glm::vec3 far = glm::max(glm::abs(origin - toGlm(lo)), glm::abs(origin - toGlm(hi)));
    length = glm::length(far) + 1.0F;
  }
  const btVector3 from = toBt(origin);
  const btVector3 to = toBt(origin + dir * length);
  // A parked body the ray's bounds reach is placed first, so the ray meets it where it is.
  btVector3 rayLo = from;
  btVector3 rayHi = from;
  rayLo.setMin(to);
  rayHi.setMax(to);
  auto* self = const_cast<PhysicsWorld*>(this);
  for (const Impl::ParkedBody& p : impl_->parked) {
    Body& b = self->bodies_[static_cast<std::size_t>(p.slot)];
    if (b.serial != p.serial || !b.parked || !b.placed) continue;  // gone, or placed since
    if (TestAabbAgainstAabb2(rayLo, rayHi, p.lo, p.hi)) self->place(b, b.pending, true);
  }
  Impl::RayFilter callback(from, to, *this, layerMask, queriesHitTriggers_);
  impl_->world.rayTest(from, to, callback);
  if (!callback.hasHit()) return false;
  const Body& b = bodies_[static_cast<std::size_t>(callback.m_collisionObject->getUserIndex())];
  hit.collider = b.collider;
  hit.gameObject = b.object;
  hit.point = toGlm(callback.m_hitPointWorld);
  hit.normal = glm::normalize(toGlm(callback.m_hitNormalWorld));
  hit.distance = callback.m_closestHitFraction * length;
  return true;
}

}  // namespace engine
