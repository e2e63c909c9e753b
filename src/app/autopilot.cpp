#include "app/autopilot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "game/menus/ui_manager.h"
#include "game/obstacles/cube_movement.h"
#include "game/player/jump_script.h"
#include "game/player/power_ups.h"
#include "game/track/object_pool.h"
#include "game/track/scenery.h"
#include "game/track/tile_components.h"
#include "game/track/tile_manager.h"

namespace app {
namespace {

constexpr float kLaneX[3] = {-2.0F, 0.0F, 2.0F};

// ---- the game's rules the model follows ----
constexpr float kFallLine = 0.7F;  // below this with nothing underneath, the run ends
constexpr float kSlideStartZ = CubeMovement::kStartZ;
constexpr float kSlideLastZ = CubeMovement::kSlideWindowNearZ;
constexpr float kRearmZ = CubeMovement::kRearmZ;
constexpr float kReleaseY = CubeMovement::kReleaseY;
constexpr const char* kBlueCoin = "#1988B5";  // a blue coin fills the power meter

// ---- the model of the body, as the controller settles it: a landing clears the sideways speed,
// and from its step on every physics step closes 0.75 of the way to the lane's x and the last
// 0.02 at once; nothing new is started until the body stands on its lane.
constexpr float kSettleRate = 0.75F;
constexpr float kSettleSnap = 0.02F;
constexpr float kClimb = 0.15F;  // the most a floor may rise under the body in a step (a ramp)

// ---- allowances that make the model a little harder than the physics, never easier ----
constexpr float kDrift = 0.2F;           // across: obstacles count this much wider, floors narrower
constexpr float kLaneTolerance = 0.25F;  // a landing farther off its lane is a lost state
constexpr float kObstacleMargin = 0.1F;  // contacts come a little before the shapes overlap
constexpr float kFaceTolerance = 0.02F;  // a floor's side counts as hit this far in

// ---- the search ----
constexpr int kHorizon = 200;      // physics steps looked ahead: 4 s, 100 units at normal pace
constexpr int kFlightSteps = 80;   // a flight is followed this far past the horizon to its landing
constexpr int kReactSteps = 20;    // and must land with this much clear running ahead
constexpr int kLastStep = kHorizon + kFlightSteps + kReactSteps + 4;  // the model's world ends here
constexpr int kRegion = 50;        // presses considered before the point where running fails
constexpr int kRobustCap = 12;     // steps of room either side beyond which a window is as good as wide
constexpr int kLastResort = 30;    // with no way on, act only when running fails this close
constexpr int kCoinLead = 40;      // a coin nearer than this many steps is left where it is
// Steps a later move's window must span, most demanding first (see decide).
constexpr std::array<int, 3> kSlackLevels = {6, 3, 1};
// What the search found is kept from frame to frame by physics step: the track and what moves
// on it go on as predicted. The moves are thrown away when the pace, the lanes' offset or the
// protection changes and every kRefreshFrames frames, so that what the prediction missed (and
// what came into reach) cannot linger; the answers built on them, which also depend on how far
// the horizon reached, every kWinRefreshFrames.
constexpr int kRefreshFrames = 60;
constexpr int kWinRefreshFrames = 10;
constexpr int kRing = 512;  // more than kLastStep: steps of the cache
constexpr float kBucketWidth = 1.0F;
constexpr int kMaxBuckets = 1024;

static_assert(kRing > kLastStep + 8 && (kRing & (kRing - 1)) == 0);

enum class Outcome : std::uint8_t { Going, Settled, Dead };

struct Body {
  float x = 0.0F, y = 0.0F, vx = 0.0F, vy = 0.0F;
  bool airborne = false;
};

struct Sim {
  bool alive = false;
  int end = 0;   // the step it came to rest at (or died at)
  int lane = 0;  // the lane it came to rest in
};

int targetLane(int lane, AutopilotMove m) {
  if (m == AutopilotMove::HopLeft) return lane - 1;
  if (m == AutopilotMove::HopRight) return lane + 1;
  return lane;
}

bool validLane(int lane) { return lane >= 0 && lane <= 2; }

// The moves a standing body can make, with running on as move 0.
constexpr std::array<AutopilotMove, 4> kAllMoves = {AutopilotMove::None, AutopilotMove::HopLeft,
                                                    AutopilotMove::HopRight, AutopilotMove::Jump};
constexpr std::array<AutopilotMove, 3> kMoves = {AutopilotMove::HopLeft, AutopilotMove::HopRight, AutopilotMove::Jump};
int moveIndex(AutopilotMove m) {
  switch (m) {
    case AutopilotMove::HopLeft: return 1;
    case AutopilotMove::HopRight: return 2;
    case AutopilotMove::Jump: return 3;
    default: return 0;
  }
}

}  // namespace

const char* autopilotMoveName(AutopilotMove m) {
  switch (m) {
    case AutopilotMove::None: return "none";
    case AutopilotMove::Jump: return "jump";
    case AutopilotMove::HopLeft: return "hop-left";
    case AutopilotMove::HopRight: return "hop-right";
    case AutopilotMove::Boost: return "boost";
  }
  return "?";
}

// ---------------------------------------------------------------------------------------------
// The planner: the model of the runner over a view, the search, and the press step it keeps.

struct Autopilot::Planner {
  // ---- this frame's view, in the track frame: at step k the body stands at z = z0 + k * d ----
  const AutopilotView* v = nullptr;
  float z0 = 0.0F, d = 0.5F, dt = 0.02F, g = 9.81F;
  float rest = 0.6F, halfSegment = 0.1F, radius = 0.5F;
  float jumpVy = 6.0F, hopVy = 3.0F, hopVx = 3.12F;
  int guarded = 0;
  // How far every lane is taken to be off its centre: the controller settles the body onto the
  // centre after each landing, so none.
  float laneOffset = 0.0F;
  float laneX(int lane) const { return kLaneX[lane] + laneOffset; }
  int slackIndex = 0;
  int slack = kSlackLevels[0];

  // Boxes by z: bucket b covers [zLow + b * w, zLow + (b + 1) * w), indices in CSR form.
  float zLow = 0.0F, zHigh = 0.0F;
  float bucketW = kBucketWidth;
  int buckets = 0;
  std::vector<int> floorStart, floorList, obstacleStart, obstacleList;
  std::vector<int> counts;
  // Unturned floors, by far the most, as plain ranges.
  struct Flat {
    bool flat = false;
    float x0 = 0.0F, x1 = 0.0F, z0 = 0.0F, z1 = 0.0F, top = 0.0F;
  };
  std::vector<Flat> flats;

  // ---- the cache, by physics step: base is this frame's step ----
  static constexpr std::uint8_t kUnknown = 0, kWin = 1, kLose = 2;
  struct Step {
    std::int64_t step = -1;
    std::uint32_t epoch = 0;     // of the moves
    std::uint32_t winEpoch = 0;  // of the answers built on them
    std::array<std::uint8_t, 3 * kSlackLevels.size()> win{};  // [slack][lane]
    struct Move {
      bool known = false;
      bool alive = false;
      std::int16_t length = 0;  // steps to its end
      std::int8_t lane = 0;
    };
    std::array<Move, 3 * kAllMoves.size()> moves{};  // [lane][move]
    std::array<std::uint8_t, 3> clear{};             // [lane]: runsClear past the horizon
  };
  std::vector<Step> ring = std::vector<Step>(kRing);
  std::int64_t base = 0;
  std::uint32_t epoch = 1, winEpoch = 1;
  int framesSinceRefresh = 0, framesSinceWinRefresh = 0;
  struct Shape {
    float trackStep = 0.0F, laneOffset = 0.0F;
    std::int64_t guardEnd = 0;
  } shape;

  // ---- the kept plan ----
  bool planned = false;
  AutopilotMove planMove = AutopilotMove::None;
  std::int64_t planStep = 0;
  int planLevel = 0;        // the slack level it was found at
  std::int64_t doomedAt = -1;  // where running failed when last no plan was found
  bool freshWins = false;   // the answers are being found anew this frame

  // ---- set-up ----
  // The view's figures and its boxes indexed; the cache is not yet told about the frame.
  void begin(const AutopilotView& view) {
    v = &view;
    z0 = view.position.z;
    d = std::max(view.trackStep, 1e-4F);
    dt = view.stepSeconds;
    g = view.gravity;
    radius = view.radius;
    rest = view.halfHeight;
    halfSegment = std::max(0.0F, view.halfHeight - view.radius);
    const float mass = view.mass > 0.0F ? view.mass : 1.0F;
    jumpVy = (view.jumpSpeed + 15.0F) / mass;
    hopVy = view.jumpSpeed / mass;
    hopVx = view.moveSpeed / mass;
    guarded = view.protectedSteps;
    laneOffset = 0.0F;
    base = view.step;
    setSlack(0);
    index(view);
  }

  // The lanes' offset for this frame; the cache keeps what it found unless the view has changed
  // shape or it is time for a refresh.
  void startFrame(const AutopilotView& view, float offset) {
    laneOffset = offset;
    const Shape now{view.trackStep, offset, view.step + view.protectedSteps};
    const bool samePace = std::abs(now.trackStep - shape.trackStep) < 1e-5F;
    const bool sameLanes = std::abs(now.laneOffset - shape.laneOffset) < 0.02F;
    const bool sameGuard = view.protectedSteps == 0 ? shape.guardEnd <= view.step
                                                    : std::abs(now.guardEnd - shape.guardEnd) <= 2;
    const bool same = samePace && sameLanes && sameGuard;
    if (!same || ++framesSinceRefresh >= kRefreshFrames) {
      ++epoch;
      framesSinceRefresh = 0;
    }
    // The answers were found against an older horizon: found again more often, from the moves.
    freshWins = !same || ++framesSinceWinRefresh >= kWinRefreshFrames;
    if (freshWins) {
      ++winEpoch;
      framesSinceWinRefresh = 0;
    }
    shape = now;
  }

  void setSlack(int level) {
    slackIndex = level;
    slack = kSlackLevels[static_cast<std::size_t>(level)];
  }

  void index(const AutopilotView& view) {
    flats.resize(view.floors.size());
    for (std::size_t i = 0; i < view.floors.size(); ++i) {
      const AutopilotView::Floor& f = view.floors[i];
      Flat& box = flats[i];
      box.flat = f.axes[0].x > 0.9999F && f.axes[1].y > 0.9999F && f.axes[2].z > 0.9999F;
      box.x0 = f.centre.x - f.half.x;
      box.x1 = f.centre.x + f.half.x;
      box.z0 = f.centre.z - f.half.z;
      box.z1 = f.centre.z + f.half.z;
      box.top = f.centre.y + f.half.y;
    }
    const float reach = radius + kObstacleMargin + kDrift + 0.5F;
    zLow = z0 - 4.0F;
    zHigh = z0 + static_cast<float>(kLastStep) * d + 4.0F;
    bucketW = std::max(kBucketWidth, (zHigh - zLow) / static_cast<float>(kMaxBuckets));
    buckets = static_cast<int>(std::ceil((zHigh - zLow) / bucketW));
    auto fill = [&](auto&& extentOf, std::size_t n, std::vector<int>& start, std::vector<int>& list) {
      counts.assign(static_cast<std::size_t>(buckets) + 1, 0);
      auto range = [&](std::size_t i, int& b0, int& b1) {
        float lo = 0.0F, hi = 0.0F;
        extentOf(i, lo, hi);
        b0 = std::max(0, static_cast<int>(std::floor((lo - reach - zLow) / bucketW)));
        b1 = std::min(buckets - 1, static_cast<int>(std::floor((hi + reach - zLow) / bucketW)));
      };
      for (std::size_t i = 0; i < n; ++i) {
        int b0 = 0, b1 = 0;
        range(i, b0, b1);
        for (int b = b0; b <= b1; ++b) ++counts[static_cast<std::size_t>(b) + 1];
      }
      for (int b = 0; b < buckets; ++b) counts[static_cast<std::size_t>(b) + 1] += counts[static_cast<std::size_t>(b)];
      start.assign(counts.begin(), counts.end());
      list.resize(static_cast<std::size_t>(counts.back()));
      for (std::size_t i = 0; i < n; ++i) {
        int b0 = 0, b1 = 0;
        range(i, b0, b1);
        for (int b = b0; b <= b1; ++b) {
          list[static_cast<std::size_t>(counts[static_cast<std::size_t>(b)]++)] = static_cast<int>(i);
        }
      }
    };
    fill(
        [&](std::size_t i, float& lo, float& hi) {
          const AutopilotView::Floor& f = view.floors[i];
          const float extent =
              std::abs(f.axes[0].z) * f.half.x + std::abs(f.axes[1].z) * f.half.y + std::abs(f.axes[2].z) * f.half.z;
          lo = f.centre.z - extent;
          hi = f.centre.z + extent;
        },
        view.floors.size(), floorStart, floorList);
    fill(
        [&](std::size_t i, float& lo, float& hi) {
          const AutopilotView::Obstacle& o = view.obstacles[i];
          lo = o.centre.z - o.half.z;
          hi = o.centre.z + o.half.z;
        },
        view.obstacles.size(), obstacleStart, obstacleList);
  }

  int bucketOf(float z) const {
    const int b = static_cast<int>(std::floor((z - zLow) / bucketW));
    return b < 0 || b >= buckets ? -1 : b;
  }
  float zAt(int k) const { return z0 + static_cast<float>(k) * d; }

  // ---- queries ----
  struct Support {
    float top = -1e9F;
    float rest = 0.6F;
    int floor = -1;  // the floor box it is on
  };
  // The top of floor `f` straight above or below (x, z), if (x, z) is over it.
  bool topOf(const AutopilotView::Floor& f, float x, float z, Support& s) const {
    const glm::vec3 n = f.axes[1];
    if (n.y < 0.2F) return false;  // a wall, not a floor
    const float dx = x - f.centre.x;
    const float dz = z - f.centre.z;
    const float dy = (f.half.y - n.x * dx - n.z * dz) / n.y;  // the top face's height over (x, z)
    const glm::vec3 p(dx, dy, dz);
    if (std::abs(glm::dot(p, f.axes[0])) > f.half.x || std::abs(glm::dot(p, f.axes[2])) > f.half.z) return false;
    s.top = f.centre.y + dy;
    s.rest = halfSegment + radius / n.y;
    return true;
  }
  bool support(float x, float z, Support& best) const {
    const int b = bucketOf(z);
    if (b < 0) return false;
    bool found = false;
    for (int i = floorStart[static_cast<std::size_t>(b)]; i < floorStart[static_cast<std::size_t>(b) + 1]; ++i) {
      const int f = floorList[static_cast<std::size_t>(i)];
      const Flat& box = flats[static_cast<std::size_t>(f)];
      Support s;
      if (box.flat) {
        if (x < box.x0 || x > box.x1 || z < box.z0 || z > box.z1) continue;
        s.top = box.top;
        s.rest = rest;
      } else if (!topOf(v->floors[static_cast<std::size_t>(f)], x, z, s)) {
        continue;
      }
      if (!found || s.top > best.top) {
        best = s;
        best.floor = f;
        found = true;
      }
    }
    return found;
  }
  // The game's fall test casts a ray straight down: something must be under every x the body
  // may really be at. `known` is the support at (x, z) when the caller has it.
  bool floorBelow(float x, float z, const Support* known = nullptr) const {
    Support s;
    if (known) {
      s = *known;
    } else if (!support(x, z, s)) {
      return false;
    }
    const Flat& box = flats[static_cast<std::size_t>(s.floor)];
    if (box.flat && x - kDrift >= box.x0 && x + kDrift <= box.x1) return true;  // one box under all of it
    return support(x - kDrift, z, s) && support(x + kDrift, z, s);
  }

  glm::vec3 obstacleAt(const AutopilotView::Obstacle& o, float t) const {
    glm::vec3 c = o.centre;
    if (o.slides && t > o.slideStart) {
      const float f = std::min(1.0F, (t - o.slideStart) / std::max(o.slideSeconds, 1e-4F));
      c.x += (o.slideTo - c.x) * f;
    }
    if (o.falls && t > o.fallStart) {
      const float u = t - o.fallStart;
      c.y = std::max(o.restY, c.y + o.fallVelocity * u - 0.5F * g * u * u);
    }
    return c;
  }
  // Distance from the capsule's segment at (x, y, z) to a box, widened across by the drift.
  float gapTo(glm::vec3 c, glm::vec3 half, float x, float y, float z) const {
    const float ex = std::max(0.0F, std::abs(x - c.x) - half.x - kDrift);
    const float ez = std::max(0.0F, std::abs(z - c.z) - half.z);
    const float ey = std::max({0.0F, (c.y - half.y) - (y + halfSegment), (y - halfSegment) - (c.y + half.y)});
    return std::sqrt(ex * ex + ey * ey + ez * ez);
  }
  bool touchesObstacle(float x, float y, float z, float t) const {
    const int b = bucketOf(z);
    if (b < 0) return false;
    for (int i = obstacleStart[static_cast<std::size_t>(b)]; i < obstacleStart[static_cast<std::size_t>(b) + 1]; ++i) {
      const int oi = obstacleList[static_cast<std::size_t>(i)];
      const AutopilotView::Obstacle& o = v->obstacles[static_cast<std::size_t>(oi)];
      if (gapTo(obstacleAt(o, t), o.half, x, y, z) < radius + kObstacleMargin) return true;
    }
    return false;
  }
  // Running into the side of a raised floor (ramps are entered from their low end only).
  bool hitsFloorFace(float x, float y, float z) const {
    const int b = bucketOf(z);
    if (b < 0) return false;
    for (int i = floorStart[static_cast<std::size_t>(b)]; i < floorStart[static_cast<std::size_t>(b) + 1]; ++i) {
      const int fi = floorList[static_cast<std::size_t>(i)];
      if (!flats[static_cast<std::size_t>(fi)].flat) continue;
      const AutopilotView::Floor& f = v->floors[static_cast<std::size_t>(fi)];
      if (gapTo(f.centre, f.half, x, y, z) < radius - kFaceTolerance) return true;
    }
    return false;
  }

  // ---- the body ----
  // One physics step into step k; `target` is the lane a landing must be in.
  Outcome advance(Body& b, int k, int target) const {
    const float bottomBefore = b.y - rest;
    b.vy -= g * dt;
    b.y += b.vy * dt;
    b.x += b.vx * dt;
    const float z = zAt(k);
    const float t = static_cast<float>(k) * dt;
    bool settled = false;
    Support s;
    bool onFloor = support(b.x, z, s);
    if (onFloor && b.y <= s.top + s.rest) {
      if (s.top - bottomBefore > kClimb) return Outcome::Dead;  // ran into a raised face
      if (b.airborne && std::abs(b.x - laneX(target)) > kLaneTolerance) return Outcome::Dead;
      b.vx = 0.0F;
      b.airborne = false;
      b.y = s.top + s.rest;
      b.vy = 0.0F;
      const float dx = laneX(target) - b.x;
      if (std::abs(dx) <= kSettleSnap) {
        onFloor = dx == 0.0F;  // the support found holds only where it was looked for
        b.x = laneX(target);
        settled = true;
      } else {
        b.x += dx * kSettleRate;
        onFloor = false;
      }
    } else {
      b.airborne = true;  // off an edge: nothing can be started until it lands
    }
    if (k >= guarded) {
      if (b.y < kFallLine && !floorBelow(b.x, z, onFloor ? &s : nullptr)) return Outcome::Dead;
      if (touchesObstacle(b.x, b.y, z, t)) return Outcome::Dead;
    }
    if (hitsFloorFace(b.x, b.y, z)) return Outcome::Dead;
    return settled ? Outcome::Settled : Outcome::Going;
  }

  // From state `b` at step k until it stands still again or dies (a flight is always followed to
  // its landing: one that lands on a cube just beyond the horizon is no way on).
  Sim simulate(int k, Body b, int target) const {
    Sim out;
    for (int n = k + 1;; ++n) {
      const Outcome o = advance(b, n, target);
      if (o == Outcome::Dead) {
        out.end = n;
        return out;
      }
      if (o == Outcome::Settled || n >= kLastStep) {
        out.alive = true;
        out.end = n;
        out.lane = target;
        return out;
      }
    }
  }

  Body standing(int k, int lane) const {
    Body b;
    b.x = laneX(lane);
    Support s;
    if (support(b.x, zAt(k), s)) {
      b.y = s.top + s.rest;
    } else {
      b.y = rest;
      b.airborne = true;
    }
    return b;
  }

  Body pressed(Body b, AutopilotMove m) const {
    if (m == AutopilotMove::Jump) {
      b.vy += jumpVy;
    } else if (m == AutopilotMove::HopLeft || m == AutopilotMove::HopRight) {
      b.vy += hopVy;
      b.vx += m == AutopilotMove::HopLeft ? -hopVx : hopVx;
    } else {
      return b;
    }
    b.airborne = true;
    return b;
  }

  Step& at(int k) {
    const std::int64_t s = base + k;
    Step& e = ring[static_cast<std::size_t>(s & (kRing - 1))];
    if (e.step != s || e.epoch != epoch) {
      e = Step{};
      e.step = s;
      e.epoch = epoch;
      e.winEpoch = winEpoch;
    } else if (e.winEpoch != winEpoch) {
      e.win.fill(kUnknown);
      e.winEpoch = winEpoch;
    }
    return e;
  }
  std::uint8_t& winAt(int k, int lane) { return at(k).win[static_cast<std::size_t>(slackIndex * 3 + lane)]; }

  // Move m from standing still in `lane` at step k (running on for None); kept by step.
  Sim move(int k, int lane, AutopilotMove m) {
    Sim out;
    const int to = targetLane(lane, m);
    if (!validLane(to) || k >= kLastStep) return out;
    Step::Move& c = at(k).moves[static_cast<std::size_t>(lane * 4 + moveIndex(m))];
    if (!c.known) {
      const Sim s = simulate(k, pressed(standing(k, lane), m), to);
      c.known = true;
      c.alive = s.alive;
      c.length = static_cast<std::int16_t>(s.end - k);
      c.lane = static_cast<std::int8_t>(s.lane);
    }
    out.alive = c.alive;
    out.end = k + c.length;
    out.lane = c.lane;
    return out;
  }

  // ---- the search ----
  // Standing still in `lane` at step k, can some sequence of runs and moves reach the horizon?
  // Runs first; where running fails, the moves are tried at the latest step first, and a move
  // counts only where it also works `slack` steps earlier.
  bool wins(int k, int lane) {
    if (k >= kHorizon) {
      if (k >= kLastStep) return true;
      std::uint8_t& c = at(k).clear[static_cast<std::size_t>(lane)];
      if (c == kUnknown) c = runsClear(k, lane, kReactSteps) ? kWin : kLose;
      return c == kWin;
    }
    if (const std::uint8_t m = winAt(k, lane); m != kUnknown) return m == kWin;
    std::array<std::int16_t, kLastStep + 2> chain;  // filled up to n
    int n = 0;
    chain[static_cast<std::size_t>(n++)] = static_cast<std::int16_t>(k);
    bool reached = false;
    bool lastKnownLost = false;
    for (;;) {
      const Sim r = move(chain[static_cast<std::size_t>(n - 1)], lane, AutopilotMove::None);
      if (!r.alive) break;
      if (r.end >= kHorizon || winAt(r.end, lane) == kWin) {
        reached = true;
        break;
      }
      chain[static_cast<std::size_t>(n++)] = static_cast<std::int16_t>(r.end);
      if (winAt(r.end, lane) == kLose) {
        lastKnownLost = true;
        break;
      }
    }
    auto mark = [&](int from, int to, std::uint8_t value) {
      for (int i = from; i < to; ++i) winAt(chain[static_cast<std::size_t>(i)], lane) = value;
    };
    if (reached) {
      mark(0, n, kWin);
      return true;
    }
    std::array<int, kMoves.size()> streak{};
    for (int i = lastKnownLost ? n - 2 : n - 1; i >= 0; --i) {
      const int c = chain[static_cast<std::size_t>(i)];
      for (std::size_t mi = 0; mi < kMoves.size(); ++mi) {
        const Sim s = move(c, lane, kMoves[mi]);
        if (!s.alive || !wins(s.end, s.lane)) {
          streak[mi] = 0;
          continue;
        }
        if (++streak[mi] >= slack || c + slack >= kHorizon) {
          mark(0, i + 1, kWin);
          mark(i + 1, n, kLose);
          return true;
        }
      }
    }
    mark(0, n, kLose);
    return false;
  }

  // Past the horizon the search stops, but a body that comes to rest there must still have room
  // to react to what comes next: running on must work for a while.
  bool runsClear(int k, int lane, int steps) const {
    Body b = standing(k, lane);
    for (int n = k + 1; n <= k + steps; ++n) {
      if (advance(b, n, lane) == Outcome::Dead) return false;
    }
    return true;
  }

  // With nothing in the way: the hop towards the nearest blue coin in reach, when the hop lands in
  // time, the lane it lands in stays clear past the coin and the search still finds a way on.
  AutopilotMove coinHop(const AutopilotView& view, const Body& root, int lane, int delay) {
    Planner& p = *this;
    const glm::vec3* nearest = nullptr;
    for (const glm::vec3& c : view.blueCoins) {
      if (c.y > 1.5F || c.z < view.position.z + kCoinLead * p.d) continue;  // too high, or too close to reach
      if (!nearest || c.z < nearest->z) nearest = &c;
    }
    if (!nearest) return AutopilotMove::None;
    int coinLane = 1;
    for (int l = 0; l < 3; ++l) {
      if (std::abs(nearest->x - kLaneX[l]) < 0.5F) coinLane = l;
    }
    if (coinLane == lane) return AutopilotMove::None;
    const AutopilotMove hop = coinLane < lane ? AutopilotMove::HopLeft : AutopilotMove::HopRight;
    const int coinStep = static_cast<int>((nearest->z - view.position.z) / p.d);
    if (coinStep >= kHorizon) return AutopilotMove::None;
    p.setSlack(0);
    const Sim s = p.simulate(delay, p.pressed(root, hop), targetLane(lane, hop));
    if (!s.alive || s.end + 2 > coinStep || !p.wins(s.end, s.lane)) return AutopilotMove::None;
    if (p.clearRun(s.end, s.lane) < std::min(coinStep + 4, kHorizon)) return AutopilotMove::None;
    return hop;
  }

  // How far running from (k, lane) goes before it fails (the horizon when it does not).
  int clearRun(int k, int lane) {
    int c = k;
    while (c < kHorizon) {
      const Sim r = move(c, lane, AutopilotMove::None);
      if (!r.alive) return c;
      c = r.end;
    }
    return kHorizon;
  }
};

// ---------------------------------------------------------------------------------------------
// Decisions

namespace {

struct Candidate {
  AutopilotMove move = AutopilotMove::None;
  int node = 0;     // index into the chain
  int robust = -1;  // steps of room either side, capped
  int clear = 0;    // steps of clear running after the landing
};

bool better(const Candidate& a, const Candidate& b) {
  if (a.robust != b.robust) return a.robust > b.robust;
  if (a.clear != b.clear) return a.clear > b.clear;
  // A hop is half a jump's time in the air: more control sooner.
  return a.move != AutopilotMove::Jump && b.move == AutopilotMove::Jump;
}

}  // namespace

AutopilotDecision Autopilot::decide(const AutopilotView& view) {
  Planner& p = *planner_;
  AutopilotDecision out;
  const int lane = std::clamp(view.lane, 0, 2);

  Body actual;
  actual.x = view.position.x;
  actual.y = view.position.y;
  actual.vx = view.velocity.x;
  actual.vy = view.velocity.y;

  // The body comes to rest on its lane's centre.
  const float offset = 0.0F;
  p.begin(view);
  {
    Planner::Support s;
    // Still coming down counts as in the air: the step of a landing reports the fall's speed.
    const bool onFloor = p.support(actual.x, p.zAt(0), s) && actual.y <= s.top + s.rest + 0.02F;
    actual.airborne = !onFloor || actual.vy < -0.5F;
    // A hard landing sinks the body into the floor for a few frames; the physics lifts it back
    // out without giving it speed, so a press then starts from the resting height.
    if (!actual.airborne) actual.y = std::max(actual.y, s.top + s.rest);
  }
  p.startFrame(view, offset);

  auto boost = [&] {
    out.doomed = true;
    if (view.canBoost) {
      out.press = out.planned = AutopilotMove::Boost;
      out.pressStep = view.step;
      p.planned = false;
    }
    return out;
  };

  if (!view.canSteer) {
    p.planned = false;
    // In the air only the boost can be asked for: worth it when the flight ends badly.
    if (view.airborne && view.canBoost) {
      p.setSlack(static_cast<int>(kSlackLevels.size()) - 1);
      const Sim s = p.simulate(0, actual, lane);
      if (!s.alive || !p.wins(s.end, s.lane)) return boost();
    }
    return out;
  }
  if (view.canBoost && view.boostSafe) {
    boost();
    out.doomed = false;
    return out;
  }

  // The press acts after the delay: until then the body goes on as it is.
  const int delay = std::max(0, view.delaySteps);
  Body root = actual;
  for (int k = 1; k <= delay; ++k) {
    if (p.advance(root, k, lane) == Outcome::Dead) return boost();
  }

  // The run chain from the root: where running on in this lane fails.
  std::array<int, kLastStep + 2> chain;  // filled up to n
  int n = 0;
  chain[static_cast<std::size_t>(n++)] = delay;
  {
    Sim r = p.simulate(delay, root, lane);
    while (r.alive) {
      if (r.end >= kHorizon) {
        p.planned = false;  // nothing in the way: a blue coin in a lane next to it is worth a hop
        if (const AutopilotMove hop = p.coinHop(view, root, lane, delay); hop != AutopilotMove::None) {
          out.press = out.planned = hop;
          out.pressStep = view.step + delay;
        }
        return out;
      }
      chain[static_cast<std::size_t>(n++)] = r.end;
      r = p.move(r.end, lane, AutopilotMove::None);
    }
  }
  const int fails = chain[static_cast<std::size_t>(n - 1)];  // the last node running reaches
  if (!p.planned && !p.freshWins && fails > kLastResort && view.step + fails == p.doomedAt) {
    out.doomed = true;
    return out;
  }

  // A root standing still on its lane is the search's own node there, whose moves are kept.
  const Body still = p.standing(delay, lane);
  const bool rootIsNode = !root.airborne && !still.airborne && std::abs(root.vx) < 1e-3F && std::abs(root.vy) < 0.05F &&
                          std::abs(root.x - still.x) < 1e-3F && std::abs(root.y - still.y) < 0.02F;

  // Move m pressed at chain node j: alive, and the landing can go on.
  auto landing = [&](int j, AutopilotMove m) {
    const int at = chain[static_cast<std::size_t>(j)];
    if (j > 0 || rootIsNode) return p.move(at, lane, m);
    const int to = targetLane(lane, m);
    return validLane(to) ? p.simulate(at, p.pressed(root, m), to) : Sim{};
  };
  auto works = [&](int j, AutopilotMove m) {
    const Sim s = landing(j, m);
    return s.alive && p.wins(s.end, s.lane);
  };

  // The most demanding slack first: a way on that leaves room at every later press beats one
  // that needs them exact, which the physics will not reliably take.
  for (int level = 0; level < static_cast<int>(kSlackLevels.size()); ++level) {
    p.setSlack(level);
    // A plan kept from a less demanding level is looked past for a better one only when the
    // answers are found anew; in between, it stands if it still works.
    if (p.planned && level < p.planLevel && !p.freshWins) continue;

    // The kept plan, checked again.
    if (p.planned) {
      const std::int64_t rel = p.planStep - view.step;
      int j = 0;
      while (j < n && chain[static_cast<std::size_t>(j)] < rel) ++j;
      if (j < n && works(j, p.planMove)) {
        out.planned = p.planMove;
        out.pressStep = view.step + chain[static_cast<std::size_t>(j)];
        if (j == 0) {
          out.press = p.planMove;
          p.planned = false;
        }
        return out;
      }
    }

    // A new plan: for each move, the runs of chain nodes at which it works, near where running
    // fails; the press goes to the middle of the best run.
    Candidate best;
    auto scan = [&](int from, int to) {
      for (AutopilotMove m : kMoves) {
        int runStart = -1;
        for (int j = from; j <= to + 1; ++j) {
          const bool ok = j <= to && works(j, m);
          if (ok && runStart < 0) runStart = j;
          if (ok || runStart < 0) continue;
          const int a = chain[static_cast<std::size_t>(runStart)];
          const int b = chain[static_cast<std::size_t>(j - 1)];
          int jm = runStart;
          while (jm < j - 1 && chain[static_cast<std::size_t>(jm)] < (a + b) / 2) ++jm;
          Candidate c;
          c.move = m;
          c.node = jm;
          const int mid = chain[static_cast<std::size_t>(jm)];
          c.robust = std::min({mid - a, b - mid, kRobustCap});
          const Sim s = landing(jm, m);
          c.clear = p.clearRun(s.end, s.lane) - s.end;
          if (best.robust < 0 || better(c, best)) best = c;
          runStart = -1;
        }
      }
    };
    int from = n - 1;
    while (from > 0 && chain[static_cast<std::size_t>(from - 1)] >= fails - kRegion) --from;
    scan(from, n - 1);
    if (best.robust < 0 && from > 0) scan(0, from - 1);
    if (best.robust < 0) continue;

    p.planned = false;
    out.planned = best.move;
    out.pressStep = view.step + chain[static_cast<std::size_t>(best.node)];
    if (best.node == 0) {
      out.press = best.move;
    } else {
      p.planned = true;
      p.planMove = best.move;
      p.planStep = out.pressStep;
      p.planLevel = level;
    }
    return out;
  }
  p.planned = false;

  // Nothing works in the model. While the trouble is still far off, keep running: what lies
  // beyond the horizon now may open a way by the time it matters. Until the answers are found
  // anew, the same trouble is not searched through again.
  out.doomed = true;
  p.doomedAt = view.step + fails;
  if (fails > kLastResort) return out;
  // The boost makes the body safe from cubes and falls for a while; otherwise take the move that
  // lives longest (the model may be harsher than the physics).
  if (view.canBoost) return boost();
  AutopilotMove longest = AutopilotMove::None;
  int longestEnd = fails;
  for (AutopilotMove m : kMoves) {
    const Sim s = landing(0, m);
    const int end = s.alive ? p.clearRun(s.end, s.lane) : s.end;
    if (end > longestEnd) {
      longestEnd = end;
      longest = m;
    }
  }
  out.press = out.planned = longest;
  out.pressStep = view.step + delay;
  return out;
}

// ---------------------------------------------------------------------------------------------
// Observing the game

namespace {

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
struct Autopilot::TileCache {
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
    const engine::GameObject* coin = nullptr;  // the coin slot, child 2 of every tile
    const engine::MeshRenderer* coinLook = nullptr;
    bool variant = false;
  };
  std::vector<Entry> entries;  // pools in kind order, copies in pool order, then the start platform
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
    e.coin = tile.child(2);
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
                             o.getComponent<engine::Rigidbody>(), o.child(0), o.child(2)});
        } else {
          e.pieces.push_back({&o, box, floorFrom(fromTile, *box), isFloor, o.getComponent<PatternGlowScript>() != nullptr});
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

Autopilot::Autopilot(engine::App& app)
    : app_(app), planner_(std::make_unique<Planner>()), tiles_(std::make_unique<TileCache>()) {
  view_.floors.reserve(128);
  view_.obstacles.reserve(128);
  swipes_.reserve(kSwipeLog);
}

Autopilot::~Autopilot() = default;


void Autopilot::TileCache::observe(AutopilotView& view, const Cube& cube, const engine::GameObject& tile,
                                   const glm::mat4& tileWorld, bool staticCubes, float trackSpeed, float blinkSeconds) {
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
        if (!drawn && at.x == 0.0F) {
          // A side at random: it may go either way.
          AutopilotView::Obstacle other = o;
          other.slideTo = -2.0F + offset;
          view.obstacles.push_back(other);
          o.slideTo = 2.0F + offset;
        } else {
          o.slideTo = (drawn ? m.target() : 0.0F) + offset;
        }
      }
    }
  }
  view.obstacles.push_back(o);
}

bool Autopilot::observe(AutopilotView& view) {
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
  view.jumpSpeed = js->jumpSpeed;
  view.moveSpeed = js->moveSpeed;
  view.lane = js->lane();

  const UIManager* ui = UIManager::instance;
  const bool inputRead = !(ui && (ui->isGamePause || ui->isGameOver));
  const bool powered = js->wingPowerBool || js->doubleTapBool;
  const bool live = inputRead && !js->isGameOver && !powered && !js->falling();
  view.canSteer = live && js->armed() && !js->isJumping;
  view.airborne = live && js->isJumping;
  view.canBoost = live && js->ispowerUpBool && !js->BlinkBool && !js->PowerBoostBool;

  // The blink keeps cubes harmless and the fall test off for the rest of its routine: a 0.1 s
  // cycle per frame's worth of its 0.6 budget. A few steps are kept back as margin.
  float blinkSeconds = 0.0F;
  if (js->BlinkBool && time.deltaTime > 0.0F) {
    blinkSeconds = std::max(0.0F, 0.6F - DoubleTapTest::blinkTimer) / time.deltaTime * 0.1F;
  }
  view.protectedSteps = std::max(0, static_cast<int>(blinkSeconds / view.stepSeconds) - 5);

  // ---- the tiles in reach ----
  const float zp = view.position.z;
  const float reachAhead =
      static_cast<float>(kHorizon + kFlightSteps + kReactSteps) * std::max(view.trackStep, 0.1F) + 60.0F;
  const float trackSpeed = view.trackStep / view.stepSeconds;  // units per second
  const bool staticCubes = tm->staticCubeBool;
  const bool wantCoins = !js->ispowerUpBool && !js->doubleTapBool;
  bool variantAhead = false;
  std::vector<TileCache::Entry>& entries = tiles_->entries;
  auto visit = [&](std::size_t slot, engine::GameObject& tile, bool variant) {
    if (slot >= entries.size()) entries.resize(slot + 1);
    TileCache::Entry& e = entries[slot];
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
        JumpScript::ToRGBHex(e.coinLook->sharedMaterial()->getColor("_Color")) == kBlueCoin) {
      view.blueCoins.push_back(e.coin->transform().position());
    }
  };

  std::size_t slot = 0;
  for (const auto& [type, pool] : ObjectPoolManager::Instance().objectsPool) {
    if (!pool) continue;
    const bool variant = type != PoolType::Box_0;
    for (const engine::Ref<engine::GameObject>& ref : pool->all()) {
      const std::size_t here = slot++;
      engine::GameObject* tile = ref.get();
      if (!tile || !tile->activeInHierarchy()) continue;
      const float z = tile->transform().position().z;
      if (variant && z > zp - 30.0F && z < zp + 480.0F) variantAhead = true;
      if (z < zp - 60.0F || z > zp + reachAhead) continue;
      visit(here, *tile, variant);
    }
  }
  if (engine::GameObject* start = tm->StartBoxObj.get(); start && start->activeInHierarchy()) {
    const float z = start->transform().position().z;
    if (z > zp - 60.0F && z < zp + reachAhead) visit(slot, *start, false);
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
  const int L = tm->levelChangeCount;
  const int stageTilesLeft = (L + 1 - tm->noOfTileGapPlane) * L - tm->level;
  view.boostSafe = stage >= 4 && stage <= 7 && !variantAhead && (stage < 7 || stageTilesLeft >= 8);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The frame

void Autopilot::onFrame() {
  engine::Input& in = app_.input();
  const std::int64_t frame = static_cast<std::int64_t>(app_.time().frameCount);
  if (releasePending_) {
    in.touchEnded(0, releaseAt_);
    in.applyQueued();
    releasePending_ = false;
    if (swipes_.size() >= kSwipeLog) swipes_.erase(swipes_.begin(), swipes_.begin() + kSwipeLog / 2);
    swipes_.push_back({frame, pendingMove_});
    return;
  }
  if (in.touchCount() > 0) return;  // touch 0 is someone else's (the script's) this frame
  if (!observe(view_)) return;
  const AutopilotDecision d = decide(view_);
  glm::vec2 dir(0.0F);
  switch (d.press) {
    case AutopilotMove::None: return;
    case AutopilotMove::Jump: dir = {0.0F, 1.0F}; break;
    case AutopilotMove::HopLeft: dir = {-1.0F, 0.0F}; break;
    case AutopilotMove::HopRight: dir = {1.0F, 0.0F}; break;
    case AutopilotMove::Boost: dir = {0.0F, -1.0F}; break;
  }
  const glm::vec2 centre = in.screenSize() * 0.5F;
  in.touchBegan(0, centre);
  in.applyQueued();
  releaseAt_ = centre + dir * kSwipePixels;
  releasePending_ = true;
  pendingMove_ = d.press;
}

}  // namespace app
