#include "game/bot/track_observer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "game/bot/planner.h"
#include "game/obstacles/cube_movement.h"
#include "game/player/jump_script.h"
#include "game/player/power_ups.h"
#include "game/track/object_pool.h"
#include "game/track/scenery.h"
#include "game/track/tile_anatomy.h"
#include "game/track/tile_components.h"
#include "game/track/tile_manager.h"

namespace game::bot {
namespace {

constexpr float kSlideStartZ = CubeMovement::kStartZ;
constexpr float kSlideLastZ = CubeMovement::kSlideWindowNearZ;
constexpr float kRearmZ = CubeMovement::kRearmZ;
constexpr float kReleaseY = CubeMovement::kReleaseY;
// Tiles a boost and the blink after it run over (about 450 units).
constexpr int kBoostTiles = 8;

AutopilotView::Floor floorFrom(const glm::mat4& world, const engine::BoxCollider& box) {
  AutopilotView::Floor f;
  f.centre = glm::vec3(world * glm::vec4(box.center(), 1.0F));
  const glm::vec3 size = box.size();
  for (int i = 0; i < 3; ++i) {
    const glm::vec3 axis(world[i]);
    const float len = glm::length(axis);
    f.axes[i] = len > 0.0F ? axis / len : glm::vec3(0.0F);
    f.half[i] = 0.5F * size[i] * len;
  }
  return f;
}

// The world box around an oriented one.
AutopilotView::Obstacle boundsOf(const AutopilotView::Floor& f) {
  AutopilotView::Obstacle o;
  o.centre = f.centre;
  for (int i = 0; i < 3; ++i) {
    o.half[i] =
        std::abs(f.axes[0][i]) * f.half.x + std::abs(f.axes[1][i]) * f.half.y + std::abs(f.axes[2][i]) * f.half.z;
  }
  return o;
}

AutopilotView::Obstacle obstacleFrom(const glm::mat4& world, const engine::BoxCollider& box) {
  return boundsOf(floorFrom(world, box));
}

bool usable(const engine::GameObject& o, const engine::Collider& c) {
  return o.activeInHierarchy() && c.enabled() && !c.isTrigger();
}

}  // namespace

// The collider-bearing parts of each tile, found once per tile object: a tile's layout never
// changes while it lives, only its cubes move and change look.
struct TrackObserver::TileCache {
  struct Piece {
    engine::GameObject* object = nullptr;
    const engine::BoxCollider* collider = nullptr;
    AutopilotView::Floor local;  // the box in the tile's space
    bool floor = true;
    bool glow = false;  // a glow surface over a gap: solid only while the runner is protected
  };
  struct Cube {
    engine::GameObject* object = nullptr;
    const engine::BoxCollider* collider = nullptr;
    const engine::MeshRenderer* body = nullptr;
    const CubeMovement* motion = nullptr;
    const engine::Rigidbody* rb = nullptr;
    const engine::GameObject* drop = nullptr;
    const engine::GameObject* rise = nullptr;
  };
  struct Entry {
    engine::Ref<engine::GameObject> tile;
    std::vector<Piece> pieces;
    std::vector<Cube> cubes;
    const engine::GameObject* coin = nullptr;  // the coin slot
    const engine::MeshRenderer* coinLook = nullptr;
    bool variant = false;
  };
  // By tile kind, then by copy in its pool's order: a copy keeps its place when a pool grows,
  // so nothing is found again (or allocated) for a tile seen before.
  std::vector<std::vector<Entry>> byKind;
  Entry start;  // the start platform
  bool warned = false;

  // A cube's motion from its look and its CubeMovement state, as its own frames will move it: a
  // falling cube is parked high until it comes within reach, then gravity takes it; a plain cube
  // on a stage with moving cubes slides to another lane once, between 40 and 35 units ahead; a
  // rising cube's collider stands at rest height all along.
  // `tileWorld` is the placement of the tile the cube belongs to.
  static void observe(AutopilotView& view, const Cube& cube, const engine::GameObject& tile, const glm::mat4& tileWorld,
                      bool staticCubes, float trackSpeed, float blinkSeconds);

  void build(Entry& e, engine::GameObject& tile, bool variant) {
    e.tile = &tile;
    e.pieces.clear();
    e.cubes.clear();
    e.variant = variant;
    e.coin = coinOf(tile);
    e.coinLook = e.coin && e.coin->compareTag("PickUp") ? e.coin->getComponent<engine::MeshRenderer>() : nullptr;
    collect(e, tile, tile, glm::mat4(1.0F));
  }

  void collect(Entry& e, engine::GameObject& tile, engine::GameObject& o, const glm::mat4& fromTile) {
    const bool isFloor = o.compareTag("Box");
    const bool isObstacle = o.compareTag("Hurdle_cube");
    if (isFloor || isObstacle) {
      if (const auto* box = o.getComponent<engine::BoxCollider>()) {
        if (const auto* motion = o.getComponent<CubeMovement>()) {
          e.cubes.push_back({&o, box, o.getComponent<engine::MeshRenderer>(), motion,
                             o.getComponent<engine::Rigidbody>(), dropPartOf(o), risePartOf(o)});
        } else {
          e.pieces.push_back(
              {&o, box, floorFrom(fromTile, *box), isFloor, o.getComponent<PatternGlowScript>() != nullptr});
        }
      } else if (o.getComponent<engine::Collider>() && !warned) {
        warned = true;
        engine::log("autopilot: " + o.name() + " on tile " + tile.name() +
                    " has a collider that is not a box; the autopilot does not see it");
      }
    }
    for (engine::GameObject* c : o.children()) collect(e, tile, *c, fromTile * c->transform().localMatrix());
  }
};

TrackObserver::TrackObserver(engine::App& app) : app_(app), tiles_(std::make_unique<TileCache>()) {}
TrackObserver::~TrackObserver() = default;

void TrackObserver::TileCache::observe(AutopilotView& view, const Cube& cube, const engine::GameObject& tile,
                                       const glm::mat4& tileWorld, bool staticCubes, float trackSpeed,
                                       float blinkSeconds) {
  const engine::Transform& t = cube.object->transform();
  const glm::mat4 world = cube.object->parent() == &tile ? tileWorld * t.localMatrix() : t.worldMatrix();
  AutopilotView::Obstacle o = obstacleFrom(world, *cube.collider);
  const glm::vec3 at(world[3]);
  const float offset = o.centre.x - at.x;  // the collider's centre against the cube's origin
  const bool bodyOn = cube.body && cube.body->enabled();
  const bool dropOn = cube.drop && cube.drop->activeInHierarchy();
  const bool riseOn = cube.rise && cube.rise->activeInHierarchy();
  const CubeMovement& m = *cube.motion;
  const float speed = std::max(trackSpeed, 1e-3F);
  if (!bodyOn && dropOn && !riseOn) {
    if (cube.rb && !cube.rb->isKinematic()) {
      o.falls = true;  // already let go
      o.fallVelocity = cube.rb->velocity().y;
    } else if (at.y > kReleaseY && (m.armed() || m.moving())) {
      o.falls = true;
      o.fallStart = m.moving() || at.z <= kSlideStartZ ? 0.0F : (at.z - kSlideStartZ) / speed;
    }
  } else if (bodyOn && !dropOn && !riseOn && !staticCubes) {
    if (m.moving() && m.progress() < 1.0F) {
      o.slides = true;
      o.slideTo = m.target() + offset;
      o.slideStart = blinkSeconds;  // a blink holds a slide where it is
      o.slideSeconds = (1.0F - m.progress()) / std::max(m.speed, 1e-3F);
    } else if (m.armed() && at.z >= kSlideLastZ) {
      // Nothing starts while the body blinks: a cube that passes 35 meanwhile never slides.
      const float start = std::max(at.z > kSlideStartZ ? (at.z - kSlideStartZ) / speed : 0.0F, blinkSeconds);
      if (at.z - start * speed >= kSlideLastZ) {
        o.slides = true;
        o.slideStart = start;
        o.slideSeconds = 1.0F / std::max(m.speed, 1e-3F);
        // Not drawn yet in this pass (still drawing every frame beyond the re-arm distance, or
        // passed it while the cube could not slide): drawn from where it stands when it starts.
        const bool drawn = at.z <= kRearmZ && m.slideDrawn();
        if (!drawn && at.x == laneX(kCentreLane)) {
          // A side at random: it may go either way.
          AutopilotView::Obstacle other = o;
          other.slideTo = laneX(kLeftLane) + offset;
          view.obstacles.push_back(other);
          o.slideTo = laneX(kRightLane) + offset;
        } else {
          o.slideTo = (drawn ? m.target() : laneX(kCentreLane)) + offset;
        }
      }
    }
  }
  view.obstacles.push_back(o);
}

bool TrackObserver::observe(AutopilotView& view) {
  JumpScript* js = JumpScript::Instance();
  TileManager* tm = TileManager::Instance();
  if (!js || !tm || app_.activeSceneName() != "Game2") return false;
  const engine::Time& time = app_.time();
  view.floors.clear();
  view.obstacles.clear();
  view.blueCoins.clear();

  // ---- clocks and pace ----
  view.stepSeconds = time.fixedDeltaTime;
  view.step = static_cast<std::int64_t>(std::llround(time.fixedTime / static_cast<double>(time.fixedDeltaTime)));
  // Steps of this frame and the next run before the release is seen (in the next frame's
  // frame entries); the impulse acts from the step after them.
  const double pending = time.time - time.fixedTime + static_cast<double>(time.deltaTime);
  const double stepsDue = std::floor(pending / static_cast<double>(time.fixedDeltaTime) + 1e-6);
  view.delaySteps = std::max(0, static_cast<int>(stepsDue));
  view.trackStep = time.smoothDeltaTime * Platform_Movement::pSpeed;
  if (const engine::PhysicsWorld* world = engine::PhysicsWorld::find()) view.gravity = -world->gravity().y;

  // ---- the body ----
  engine::GameObject& player = js->gameObject();
  view.position = player.transform().position();
  const engine::Rigidbody* rb = js->rb;
  view.velocity = rb && !rb->isKinematic() ? rb->velocity() : glm::vec3(0.0F);
  if (rb) view.mass = rb->mass();
  if (const auto* capsule = player.getComponent<engine::CapsuleCollider>()) {
    view.radius = capsule->radius();
    view.halfHeight = 0.5F * capsule->height();
  }
  view.jumpImpulse = js->jumpSpeed + JumpScript::kJumpExtraSpeed;
  view.hopImpulse = js->jumpSpeed;
  view.hopSideImpulse = js->moveSpeed;
  view.fallHeight = JumpScript::kFallHeight;
  view.lane = js->lane();

  // Steering goes through the controller's own input gates.
  const bool live = JumpScript::readsInput() && js->takesSwipes() && !js->falling();
  view.canSteer = live && js->armed() && !js->isJumping;
  view.airborne = live && js->isJumping;
  view.canBoost = live && js->acceptsBoost();

  // The blink keeps cubes harmless and the fall test off for the rest of its routine: a 0.1 s
  // cycle per frame's worth of its 0.6 budget. A few steps are kept back as margin.
  float blinkSeconds = 0.0F;
  if (js->BlinkBool && time.deltaTime > 0.0F) {
    blinkSeconds = std::max(0.0F, DoubleTapTest::kBlinkBudget - DoubleTapTest::blinkTimer) / time.deltaTime *
                   DoubleTapTest::kBlinkCycle;
  }
  view.protectedSteps = std::max(0, static_cast<int>(blinkSeconds / view.stepSeconds) - 5);

  // ---- the tiles in reach ----
  const float zp = view.position.z;
  const float reachAhead = static_cast<float>(Planner::kReachSteps) * std::max(view.trackStep, 0.1F) + 60.0F;
  const float trackSpeed = view.trackStep / view.stepSeconds;  // units per second
  const bool staticCubes = tm->staticCubeBool;
  const bool wantCoins = !js->ispowerUpBool && !js->doubleTapBool;
  bool variantAhead = false;
  auto visit = [&](TileCache::Entry& e, engine::GameObject& tile, bool variant) {
    if (e.tile.get() != &tile) tiles_->build(e, tile, variant);
    const engine::Transform& t = tile.transform();
    const glm::mat4 tileWorld = t.worldMatrix();
    const glm::mat3 turn(tileWorld);
    const glm::vec3 shift(tileWorld[3]);
    for (const TileCache::Piece& piece : e.pieces) {
      if (!usable(*piece.object, *piece.collider)) continue;
      AutopilotView::Floor f = piece.local;
      f.centre = shift + turn * f.centre;
      for (int i = 0; i < 3; ++i) {
        const glm::vec3 axis = turn * f.axes[i];
        const float len = glm::length(axis);
        f.axes[i] = len > 0.0F ? axis / len : axis;
        f.half[i] *= len;
      }
      if (piece.glow) {
        // Solid while the blink lasts, then gone: it holds the body only over the stretch of
        // track that comes in meanwhile (the track frame's z is the plan's clock).
        const float lo = f.centre.z - f.half.z;
        const float hi = std::min(f.centre.z + f.half.z, zp + static_cast<float>(view.protectedSteps) * view.trackStep);
        if (hi <= lo) continue;
        f.centre.z = 0.5F * (lo + hi);
        f.half.z = 0.5F * (hi - lo);
      }
      if (piece.floor) {
        view.floors.push_back(f);
      } else {
        view.obstacles.push_back(boundsOf(f));
      }
    }
    for (const TileCache::Cube& cube : e.cubes) {
      if (!usable(*cube.object, *cube.collider)) continue;
      TileCache::observe(view, cube, tile, tileWorld, staticCubes, trackSpeed, blinkSeconds);
    }
    // The coin's colour is what the game tells the two kinds apart by, too.
    if (wantCoins && e.coinLook && e.coin->activeInHierarchy() && e.coinLook->sharedMaterial() &&
        isBlueCoin(e.coinLook->sharedMaterial()->getColor("_Color"))) {
      view.blueCoins.push_back(e.coin->transform().position());
    }
  };

  std::vector<std::vector<TileCache::Entry>>& byKind = tiles_->byKind;
  if (byKind.size() < static_cast<std::size_t>(kPoolTypeCount)) byKind.resize(static_cast<std::size_t>(kPoolTypeCount));
  for (const auto& [type, pool] : ObjectPoolManager::Instance().objectsPool) {
    const auto kind = static_cast<std::size_t>(type);
    if (!pool || kind >= byKind.size()) continue;
    const bool variant = type != PoolType::Box_0;
    const std::vector<engine::Ref<engine::GameObject>>& copies = pool->all();
    std::vector<TileCache::Entry>& entries = byKind[kind];
    if (entries.size() < copies.size()) {
      // Every copy's parts are found when it first appears in its pool (which clones it then),
      // not when it first comes into reach.
      const std::size_t known = entries.size();
      entries.resize(copies.size());
      for (std::size_t i = known; i < copies.size(); ++i) {
        if (engine::GameObject* tile = copies[i].get()) tiles_->build(entries[i], *tile, variant);
      }
    }
    for (std::size_t i = 0; i < copies.size(); ++i) {
      engine::GameObject* tile = copies[i].get();
      if (!tile || !tile->activeInHierarchy()) continue;
      const float z = tile->transform().position().z;
      if (variant && z > zp - 30.0F && z < zp + 480.0F) variantAhead = true;
      if (z < zp - 60.0F || z > zp + reachAhead) continue;
      visit(entries[i], *tile, variant);
    }
  }
  if (engine::GameObject* start = tm->StartBoxObj.get(); start && start->activeInHierarchy()) {
    const float z = start->transform().position().z;
    if (z > zp - 60.0F && z < zp + reachAhead) visit(tiles_->start, *start, false);
  }

  // Falling cubes come to rest on the floor under them.
  for (AutopilotView::Obstacle& o : view.obstacles) {
    if (!o.falls) continue;
    float top = 0.0F;
    for (const AutopilotView::Floor& f : view.floors) {
      if (std::abs(o.centre.x - f.centre.x) <= f.half.x && std::abs(o.centre.z - f.centre.z) <= f.half.z) {
        top = std::max(top, f.centre.y + f.half.y);
      }
    }
    o.restY = top + o.half.y;
  }

  // The boost runs the track down from 200 to normal in about 190 steps (about 360 units) and a
  // blink of about 90 units follows. Gaps are open during both, so the boost is only safe where
  // every tile that far is plain: the stages that lay plain tiles only, with enough of the stage
  // left, and no variant tile laid ahead already.
  const int stage = tm->stages;
  view.boostSafe = TileManager::isPlainOnlyStage(stage) && !variantAhead &&
                   (stage < TileManager::kLastPlainOnlyStage || tm->tilesLeftInStage() >= kBoostTiles);
  return true;
}

}  // namespace game::bot
