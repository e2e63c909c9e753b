#include "game/bot/planner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace game::bot {
namespace {

// ---- the model of the body, as the runner settles it: a landing clears the sideways speed,
// and from its step on every physics step closes a share of the way to the lane's x and the
// last bit at once; nothing new is started until the body stands on its lane.
constexpr float kSettleRate = JumpScript::kSettleRate;
constexpr float kSettleSnap = JumpScript::kSettleSnap;
constexpr float kClimb = 0.15F;  // the most a floor may rise under the body in a step (a ramp)

// ---- allowances that make the model a little harder than the physics, never easier ----
constexpr float kDrift = 0.2F;           // across: obstacles count this much wider, floors narrower
constexpr float kLaneTolerance = 0.25F;  // a landing farther off its lane is a lost state
constexpr float kObstacleMargin = 0.1F;  // contacts come a little before the shapes overlap
constexpr float kFaceTolerance = 0.02F;  // a floor's side counts as hit this far in

// ---- the search ----
constexpr int kHorizon = Planner::kHorizon;
constexpr int kReactSteps = Planner::kReactSteps;
constexpr int kLastStep = Planner::kReachSteps + 4;  // the model's world ends here
constexpr int kRegion = 50;                          // presses considered before the point where running fails
constexpr int kRobustCap = 12;   // steps of room either side beyond which a window is as good as wide
constexpr int kLastResort = 30;  // with no way on, act only when running fails this close
constexpr int kCoinLead = 40;    // a coin nearer than this many steps is left where it is
constexpr std::size_t kLanes = kLaneCount;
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
// Floors are long and many, so they are listed by groups of buckets: far fewer entries to fill
// each frame for a few more boxes to look at per query. A group lists every floor any of its
// buckets would, in the same order, so every query answers the same.
constexpr int kFloorGroup = 4;
// Obstacles are few and short: a group of buckets each keeps the lists short to build, and one
// too far off along z costs a single comparison per query.
constexpr int kObstacleGroup = 4;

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

bool validLane(int lane) { return isLane(lane); }

// The moves a standing body can make, with running on as move 0.
constexpr std::array<AutopilotMove, 4> kAllMoves = {AutopilotMove::None, AutopilotMove::HopLeft,
                                                    AutopilotMove::HopRight, AutopilotMove::Jump};
constexpr std::array<AutopilotMove, 3> kMoves = {AutopilotMove::HopLeft, AutopilotMove::HopRight, AutopilotMove::Jump};
int moveIndex(AutopilotMove m) {
  switch (m) {
    case AutopilotMove::HopLeft:
      return 1;
    case AutopilotMove::HopRight:
      return 2;
    case AutopilotMove::Jump:
      return 3;
    default:
      return 0;
  }
}

}  // namespace

const char* autopilotMoveName(AutopilotMove m) {
  switch (m) {
    case AutopilotMove::None:
      return "none";
    case AutopilotMove::Jump:
      return "jump";
    case AutopilotMove::HopLeft:
      return "hop-left";
    case AutopilotMove::HopRight:
      return "hop-right";
    case AutopilotMove::Boost:
      return "boost";
  }
  return "?";
}

// ---------------------------------------------------------------------------------------------
// The planner: the model of the runner over a view, the search, and the press step it keeps.

struct Planner::State {
  // ---- this frame's view, in the track frame: at step k the body stands at z = z0 + k * d ----
  const AutopilotView* v = nullptr;
  float z0 = 0.0F, d = 0.5F, dt = 0.02F, g = 9.81F;
  float rest = 0.6F, halfSegment = 0.1F, radius = 0.5F;
  float jumpVy = 6.0F, hopVy = 3.0F, hopVx = 3.12F;
  float fallLine = JumpScript::kFallHeight;
  int guarded = 0;
  // How far every lane is taken to be off its centre: the runner settles onto the centre after
  // each landing, so none.
  float laneOffset = 0.0F;
  float laneX(int lane) const { return game::laneX(lane) + laneOffset; }
  int slackIndex = 0;
  int slack = kSlackLevels[0];

  // Boxes by z: bucket b covers [zLow + b * w, zLow + (b + 1) * w); the lists, in CSR form, are
  // by group of buckets (kFloorGroup, kObstacleGroup), each in ascending box order.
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
    std::uint32_t epoch = 0;                                       // of the moves
    std::uint32_t winEpoch = 0;                                    // of the answers built on them
    std::array<std::uint8_t, kLanes * kSlackLevels.size()> win{};  // [slack][lane]
    struct Move {
      bool known = false;
      bool alive = false;
      std::int16_t length = 0;  // steps to its end
      std::int8_t lane = 0;
    };
    std::array<Move, kLanes * kAllMoves.size()> moves{};  // [lane][move]
    std::array<std::uint8_t, kLanes> clear{};             // [lane]: runsClear past the horizon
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
  int planLevel = 0;           // the slack level it was found at
  std::int64_t doomedAt = -1;  // where running failed when last no plan was found
  bool freshWins = false;      // the answers are being found anew this frame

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
    jumpVy = view.jumpImpulse / mass;
    hopVy = view.hopImpulse / mass;
    hopVx = view.hopSideImpulse / mass;
    fallLine = view.fallHeight;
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
    const bool sameGuard =
        view.protectedSteps == 0 ? shape.guardEnd <= view.step : std::abs(now.guardEnd - shape.guardEnd) <= 2;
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
    auto fill = [&](auto&& extentOf, std::size_t n, int group, std::vector<int>& start, std::vector<int>& list) {
      const int groups = (buckets + group - 1) / group;
      counts.assign(static_cast<std::size_t>(groups) + 1, 0);
      auto range = [&](std::size_t i, int& b0, int& b1) {
        float lo = 0.0F, hi = 0.0F;
        extentOf(i, lo, hi);
        b0 = std::max(0, static_cast<int>(std::floor((lo - reach - zLow) / bucketW)));
        b1 = std::min(buckets - 1, static_cast<int>(std::floor((hi + reach - zLow) / bucketW)));
        if (b0 > b1) return;  // wholly outside the model's world: in no bucket
        b0 /= group;
        b1 /= group;
      };
      for (std::size_t i = 0; i < n; ++i) {
        int b0 = 0, b1 = 0;
        range(i, b0, b1);
        for (int b = b0; b <= b1; ++b) ++counts[static_cast<std::size_t>(b) + 1];
      }
      for (int b = 0; b < groups; ++b) counts[static_cast<std::size_t>(b) + 1] += counts[static_cast<std::size_t>(b)];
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
        view.floors.size(), kFloorGroup, floorStart, floorList);
    fill(
        [&](std::size_t i, float& lo, float& hi) {
          const AutopilotView::Obstacle& o = view.obstacles[i];
          lo = o.centre.z - o.half.z;
          hi = o.centre.z + o.half.z;
        },
        view.obstacles.size(), kObstacleGroup, obstacleStart, obstacleList);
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
    int b = bucketOf(z);
    if (b < 0) return false;
    b /= kFloorGroup;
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
  // Whether the capsule's segment at (x, y, z) comes nearer than `limit` to a box widened across
  // by the drift. Each axis's own distance is a lower bound of the whole (the root of a rounded
  // square is the number again, and adding squares never lowers the rounded sum), so a box far
  // off along one axis is ruled out before the root is taken, with the same answer.
  bool closerThan(glm::vec3 c, glm::vec3 half, float x, float y, float z, float limit) const {
    const float ez = std::max(0.0F, std::abs(z - c.z) - half.z);
    if (ez >= limit) return false;
    const float ex = std::max(0.0F, std::abs(x - c.x) - half.x - kDrift);
    if (ex >= limit) return false;
    const float ey = std::max({0.0F, (c.y - half.y) - (y + halfSegment), (y - halfSegment) - (c.y + half.y)});
    if (ey >= limit) return false;
    return std::sqrt(ex * ex + ey * ey + ez * ez) < limit;
  }
  bool touchesObstacle(float x, float y, float z, float t) const {
    int b = bucketOf(z);
    if (b < 0) return false;
    b /= kObstacleGroup;
    const float limit = radius + kObstacleMargin;
    for (int i = obstacleStart[static_cast<std::size_t>(b)]; i < obstacleStart[static_cast<std::size_t>(b) + 1]; ++i) {
      const int oi = obstacleList[static_cast<std::size_t>(i)];
      const AutopilotView::Obstacle& o = v->obstacles[static_cast<std::size_t>(oi)];
      // A box's motion never moves it along z: one too far off along the track is out whatever
      // its motion, which then need not be worked out.
      if (std::max(0.0F, std::abs(z - o.centre.z) - o.half.z) >= limit) continue;
      if (closerThan(obstacleAt(o, t), o.half, x, y, z, limit)) return true;
    }
    return false;
  }
  // Running into the side of a raised floor (ramps are entered from their low end only).
  bool hitsFloorFace(float x, float y, float z) const {
    int b = bucketOf(z);
    if (b < 0) return false;
    b /= kFloorGroup;
    const float limit = radius - kFaceTolerance;
    for (int i = floorStart[static_cast<std::size_t>(b)]; i < floorStart[static_cast<std::size_t>(b) + 1]; ++i) {
      const int fi = floorList[static_cast<std::size_t>(i)];
      if (!flats[static_cast<std::size_t>(fi)].flat) continue;
      const AutopilotView::Floor& f = v->floors[static_cast<std::size_t>(fi)];
      if (closerThan(f.centre, f.half, x, y, z, limit)) return true;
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
      if (b.y < fallLine && !floorBelow(b.x, z, onFloor ? &s : nullptr)) return Outcome::Dead;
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
  std::uint8_t& winAt(int k, int lane) { return at(k).win[static_cast<std::size_t>(slackIndex * kLaneCount + lane)]; }

  // Move m from standing still in `lane` at step k (running on for None); kept by step.
  Sim move(int k, int lane, AutopilotMove m) {
    Sim out;
    const int to = targetLane(lane, m);
    if (!validLane(to) || k >= kLastStep) return out;
    Step::Move& c = at(k).moves[static_cast<std::size_t>(lane * static_cast<int>(kAllMoves.size()) + moveIndex(m))];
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
    State& p = *this;
    const glm::vec3* nearest = nullptr;
    for (const glm::vec3& c : view.blueCoins) {
      if (c.y > 1.5F || c.z < view.position.z + kCoinLead * p.d) continue;  // too high, or too close to reach
      if (!nearest || c.z < nearest->z) nearest = &c;
    }
    if (!nearest) return AutopilotMove::None;
    int coinLane = kCentreLane;
    for (int l = 0; l < kLaneCount; ++l) {
      if (std::abs(nearest->x - game::laneX(l)) < 0.5F) coinLane = l;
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

Planner::Planner() : state_(std::make_unique<State>()) {}
Planner::~Planner() = default;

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

AutopilotDecision Planner::decide(const AutopilotView& view) {
  State& p = *state_;
  AutopilotDecision out;
  const int lane = std::clamp(view.lane, 0, kLaneCount - 1);

  Body actual;
  actual.x = view.position.x;
  actual.y = view.position.y;
  actual.vx = view.velocity.x;
  actual.vy = view.velocity.y;

  // The body comes to rest on its lane's centre.
  const float offset = 0.0F;
  p.begin(view);
  {
    State::Support s;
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

}  // namespace game::bot
