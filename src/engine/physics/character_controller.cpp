#include "engine/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world.h"

namespace engine {

using bullet::toBt;
using bullet::toGlm;

namespace {

constexpr int kMaxSlides = 4;      // sweeps per move: enough for a floor, a wall and a corner
constexpr int kMaxRecoveries = 4;  // push-outs per move when something moved into the capsule
constexpr float kMinTravel = 1e-6F;
constexpr float kMinExtent = 1e-4F;
// A surface the motion runs along (or away from) within this cosine does not stop it: a sweep
// that starts touching a wall it slides along would otherwise report it at distance 0 forever.
constexpr float kGrazing = 1e-4F;

// What a move collides with: static and kinematic solids on layers that meet the mover's layer,
// never the mover's own body, never a trigger or a dynamic body.
struct Solids {
  const PhysicsWorld& world;
  const Collider& self;
  int layer;

  bool accepts(const btCollisionObject* o) const {
    if (!o->isStaticOrKinematicObject()) return false;
    if ((o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0) return false;
    const Collider* c = world.colliderInSlot(o->getUserIndex());
    if (!c || c == &self) return false;
    return world.layersCollide(layer, c->gameObject().layer());
  }
};

struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const btVector3& from, const btVector3& to, const Solids& s)
      : ClosestConvexResultCallback(from, to), solids(s), direction((to - from).normalized()) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return solids.accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const btVector3 n = normalInWorldSpace
                            ? r.m_hitNormalLocal
                            : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(direction) > -kGrazing) return m_closestHitFraction;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }

  const Solids& solids;
  btVector3 direction;
};

// The deepest overlap of the capsule with a solid, as the push that ends it.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const Solids& s, const btCollisionObject& p) : solids(s), probe(p) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return solids.accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int /*partIdA*/, int /*indexA*/,
                           const btCollisionObjectWrapper* /*b*/, int /*partIdB*/, int /*indexB*/) override {
    const btScalar d = cp.getDistance();
    if (d < deepest) {
      deepest = d;
      // Bullet's normal lies on the second object and points towards the first.
      const btScalar side = a->getCollisionObject() == &probe ? btScalar(1) : btScalar(-1);
      push = cp.m_normalWorldOnB * side;
    }
    return 0;
  }

  const Solids& solids;
  const btCollisionObject& probe;
  btScalar deepest = 0;
  btVector3 push{0, 0, 0};
};

std::uint32_t sideOf(glm::vec3 normal, float minGroundY) {
  if (normal.y >= minGroundY) return kCollidedBelow;
  if (normal.y <= -minGroundY) return kCollidedAbove;
  return kCollidedSides;
}

btTransform placed(glm::vec3 centre) { return btTransform(btQuaternion::getIdentity(), toBt(centre)); }

}  // namespace

void CharacterController::setRadius(float radius) {
  radius = std::max(radius, kMinExtent);
  if (radius == values_.radius) return;
  values_.radius = radius;
  shapeChanged();
}

void CharacterController::setHeight(float height) {
  height = std::max(height, kMinExtent);
  if (height == values_.height) return;
  values_.height = height;
  shapeChanged();
}

void CharacterController::setSkinWidth(float width) { values_.skinWidth = std::max(width, 0.0F); }

void CharacterController::setSlopeLimit(float degrees) { values_.slopeLimit = std::clamp(degrees, 0.0F, 90.0F); }

std::unique_ptr<btCollisionShape> CharacterController::makeShape(glm::vec3 /*scale*/, bool /*dynamic*/) const {
  const float cylinder = std::max(values_.height - 2.0F * values_.radius, 0.0F);
  return std::make_unique<btCapsuleShape>(values_.radius, cylinder);
}

std::uint32_t CharacterController::move(glm::vec3 motion) {
  motion_.flags = kCollidedNone;
  Transform& t = transform();
  // A non-finite motion would put NaN into the transform and the world: it is dropped.
  if (!std::isfinite(motion.x) || !std::isfinite(motion.y) || !std::isfinite(motion.z)) motion = glm::vec3(0.0F);
  PhysicsWorld* world = isInWorld() ? PhysicsWorld::find() : nullptr;
  if (!world) {
    motion_.displacement = motion;
    t.translate(motion);
    return motion_.flags;
  }
  // Sweeps see bodies where their objects are now, not where the last step left them.
  world->syncTransforms();
  btCollisionWorld& bt = *world->bulletWorld();
  const Solids solids{*world, *this, gameObject().layer()};
  const float skin = values_.skinWidth;
  const float minGroundY = std::cos(glm::radians(values_.slopeLimit)) - 1e-4F;
  const float cylinder = std::max(values_.height - 2.0F * values_.radius, 0.0F);
  btCapsuleShape shape(values_.radius, cylinder);

  const glm::vec3 start = t.position() + t.rotation() * center();
  glm::vec3 centre = start;

  // Something may have moved into the capsule since the last move (a kinematic body, a
  // teleport): push out of it first, so the sweeps start clear.
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  for (int i = 0; i < kMaxRecoveries; ++i) {
    probe.setWorldTransform(placed(centre));
    OverlapCallback overlap(solids, probe);
    bt.contactTest(&probe, overlap);
    if (overlap.deepest >= -1e-4F) break;
    const glm::vec3 n = toGlm(overlap.push);
    centre += n * (skin - static_cast<float>(overlap.deepest));
    motion_.flags |= sideOf(n, minGroundY);
  }

  // Collide and slide: go as far as the first solid allows (keeping the skin), then carry on
  // with what is left of the motion along that surface. The level part goes first and the
  // vertical part on its own after it, so a fall is swept straight down and lands exactly, and
  // walking along a floor never grazes it.
  const auto slide = [&](glm::vec3 part, bool vertical) {
    glm::vec3 remaining = part;
    for (int i = 0; i < kMaxSlides; ++i) {
      const float length = glm::length(remaining);
      if (length < kMinTravel) break;
      const glm::vec3 dir = remaining / length;
      // Swept a skin further than the motion, so a solid within the skin of the end is seen.
      const glm::vec3 target = centre + dir * (length + skin);
      SweepCallback sweep(toBt(centre), toBt(target), solids);
      bt.convexSweepTest(&shape, placed(centre), placed(target), sweep);
      if (!sweep.hasHit()) {
        centre += remaining;
        break;
      }
      const glm::vec3 n = glm::normalize(toGlm(sweep.m_hitNormalWorld));
      const float distance = static_cast<float>(sweep.m_closestHitFraction) * (length + skin);
      const float travel = std::clamp(distance - skin, 0.0F, length);
      centre += dir * travel;
      const std::uint32_t side = sideOf(n, minGroundY);
      motion_.flags |= side;
      // Ground stops a fall where it is: the body does not creep down a slope it can stand on.
      if (vertical && side == kCollidedBelow) break;
      glm::vec3 rest = remaining - dir * travel;
      rest -= n * glm::dot(rest, n);
      // Never slide back against the asked direction: in a corner that would jitter.
      if (glm::dot(rest, part) <= 0.0F) break;
      remaining = rest;
    }
  };
  slide({motion.x, 0.0F, motion.z}, false);
  slide({0.0F, motion.y, 0.0F}, true);

  // A move that pressed down but met no ground on its way may still end resting on it (its
  // downward part shorter than the skin): look just below.
  if ((motion_.flags & kCollidedBelow) == 0 && motion.y <= 0.0F) {
    const glm::vec3 below = centre - glm::vec3(0.0F, 2.0F * skin + kMinTravel, 0.0F);
    SweepCallback ground(toBt(centre), toBt(below), solids);
    bt.convexSweepTest(&shape, placed(centre), placed(below), ground);
    if (ground.hasHit() && toGlm(ground.m_hitNormalWorld).y >= minGroundY) motion_.flags |= kCollidedBelow;
  }

  motion_.displacement = centre - start;
  t.translate(motion_.displacement);
  return motion_.flags;
}

}  // namespace engine
