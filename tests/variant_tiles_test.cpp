// The variant tile templates: anatomy (root, the one track collider, the coin slot, extent), the
// chaining contract (plain floor at both ends), a passability search over each layout at normal
// track speed and 10 % either side, and a replay of the search's plans on the physics layer with
// the built tiles, which keeps the search's model of the runner honest.
#include "game/scenes/variant_tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "game/scenes/tile_kit.h"
#include "game/services/layers.h"
#include "game/track/scenery.h"
#include "game/track/tile_anatomy.h"
#include "game/track/tile_components.h"
#include "physics_scene.h"

namespace {

using game::laneX;
using game::scenes::kVariantCount;
using game::scenes::VariantLayout;
using game::scenes::VariantPiece;
using PieceKind = VariantPiece::Kind;

// ---------------------------------------------------------------------------------------------
// The runner as our physics layer moves it (the figures measured in the physics tests): one
// search step is one 0.02 s physics step, in which 0.5 unit of track passes at the normal 25
// units/s (pSpeed 30 at 60 frames a second).
constexpr float kDt = 0.02F;
constexpr float kNormalSpeed = 25.0F;
constexpr float kGravity = 9.81F;
constexpr float kJumpVy = 30.0F / 5.0F;  // impulse / mass
constexpr float kHopVy = 15.0F / 5.0F;
constexpr float kHopVx = 15.6F / 5.0F;
constexpr float kRadius = 0.5F;
constexpr float kHalfSegment = 0.1F;  // capsule 1.2 tall: its caps' centres are 0.1 off its centre
constexpr float kRest = kHalfSegment + kRadius;
constexpr float kFallLimit = 0.7F;
// Allowances that make the search a little harder than the physics, never easier.
constexpr float kDrift = 0.25F;          // nothing snaps x after a hop: the runner may be this far off
constexpr float kBlockMargin = 0.1F;     // a block counts as touched this far out (contacts come early)
constexpr float kFaceTolerance = 0.02F;  // a floor face counts as hit this far in
constexpr float kClimb = 0.15F;          // the most a floor may rise under the runner in a step (15° ramp)
constexpr float kLandingGrip = 0.6F;     // friction: the landing impact takes 0.6 x the fall speed across
constexpr float kSlideGrip = 5.0F;       // then sliding loses 5 units/s across per second
constexpr float kCoinReach = 1.0F;       // coin trigger 0.6 + capsule 0.5, less a margin
constexpr int kWindow = 5;               // a press may come this many steps late (0.1 s) and still work
constexpr float kTileStart = -24.0F;
constexpr float kTileEnd = 24.0F;        // reached standing: the tile is behind the runner
constexpr float kLatestLanding = 26.0F;  // landing later overruns the next tile's entry
constexpr float kLateEntry = 2.0F;       // a landing on the last tile may bring the runner in this late
constexpr float kLeadOut = 30.0F;        // the next tile's first 6 units are plain floor

// The search's grid at a track speed: node n is the runner standing at z = -24 + n * stepZ.
struct Pace {
  explicit Pace(float speed = kNormalSpeed)
      : stepZ(speed * kDt),
        endNode(static_cast<int>(std::ceil((kTileEnd - kTileStart) / stepZ))),
        lastNode(static_cast<int>(std::floor((kLatestLanding - kTileStart) / stepZ))),
        lastEntry(static_cast<int>(std::floor(kLateEntry / stepZ))) {}
  float z(int node) const { return kTileStart + stepZ * static_cast<float>(node); }
  float stepZ;
  int endNode, lastNode, lastEntry;
};

enum class Move { Run, Jump, HopLeft, HopRight };
constexpr std::array<Move, 4> kMoves = {Move::Run, Move::Jump, Move::HopLeft, Move::HopRight};
const char* moveName(Move m) {
  switch (m) {
    case Move::Run:
      return "run";
    case Move::Jump:
      return "jump";
    case Move::HopLeft:
      return "hop-left";
    case Move::HopRight:
      return "hop-right";
  }
  return "?";
}

// The layout's boxes as the search sees them, with the next tile's plain entry floor after it.
struct Course {
  struct Box {
    glm::vec3 centre, half;
    float pitch = 0.0F;  // radians, the top rising towards +z
  };
  std::vector<Box> floors, blocks;
  std::optional<glm::vec3> coin;

  explicit Course(const VariantLayout& layout) {
    auto add = [this](const VariantPiece& p) {
      const Box b{p.centre, p.size * 0.5F, p.pitchDegrees * 3.14159265F / 180.0F};
      if (p.kind == PieceKind::Floor) floors.push_back(b);
      if (p.kind == PieceKind::Block) blocks.push_back(b);
    };
    add(layout.root);
    for (const VariantPiece& p : layout.pieces) add(p);
    floors.push_back({{0.0F, -0.5F, (24.0F + kLeadOut) * 0.5F}, {3.0F, 0.5F, (kLeadOut - 24.0F) * 0.5F}});
    coin = layout.coin;
  }

  // The top of floor box `b` above (x, z), if (x, z) is over it.
  static std::optional<float> topOf(const Box& b, float x, float z) {
    if (std::abs(x - b.centre.x) > b.half.x) return std::nullopt;
    if (b.pitch == 0.0F) {
      if (std::abs(z - b.centre.z) > b.half.z) return std::nullopt;
      return b.centre.y + b.half.y;
    }
    const float s = std::sin(b.pitch);
    const float c = std::cos(b.pitch);
    const float u = (z - b.centre.z + b.half.y * s) / c;  // along the top face
    if (std::abs(u) > b.half.z) return std::nullopt;
    return b.centre.y + b.half.y * c + u * s;
  }

  struct Support {
    float top = -1e9F;
    float rest = kRest;  // centre height above the top when resting on it
  };
  // The highest floor straight under (x, z), if any.
  std::optional<Support> support(float x, float z) const {
    std::optional<Support> best;
    for (const Box& b : floors) {
      if (auto top = topOf(b, x, z); top && (!best || *top > best->top)) {
        best = Support{*top, b.pitch == 0.0F ? kRest : kHalfSegment + kRadius / std::cos(b.pitch)};
      }
    }
    return best;
  }
  // The ground ray hits a floor for every x the runner may really be at.
  bool floorBelow(float x, float z) const { return support(x - kDrift, z) && support(x, z) && support(x + kDrift, z); }

  // Distance from the capsule at (x, y, z), widened by the drift across, to an unrotated box.
  static float gap(const Box& b, float x, float y, float z) {
    const float dx = std::max(0.0F, std::abs(x - b.centre.x) - b.half.x - kDrift);
    const float dz = std::max(0.0F, std::abs(z - b.centre.z) - b.half.z);
    const float lo = b.centre.y - b.half.y;
    const float hi = b.centre.y + b.half.y;
    const float dy = std::max({0.0F, lo - (y + kHalfSegment), (y - kHalfSegment) - hi});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  bool touchesBlock(float x, float y, float z) const {
    return std::any_of(blocks.begin(), blocks.end(),
                       [&](const Box& b) { return gap(b, x, y, z) < kRadius + kBlockMargin; });
  }
  // Running into the side of a floor box (ramps are entered from their low end only).
  bool hitsFloorFace(float x, float y, float z) const {
    return std::any_of(floors.begin(), floors.end(),
                       [&](const Box& b) { return b.pitch == 0.0F && gap(b, x, y, z) < kRadius - kFaceTolerance; });
  }
  bool reachesCoin(float x, float y, float z) const {
    if (!coin) return false;
    const float dy = std::max(0.0F, std::abs(y - coin->y) - kHalfSegment);
    const float dx = x - coin->x;
    const float dz = z - coin->z;
    return dx * dx + dy * dy + dz * dz < kCoinReach * kCoinReach;
  }
};

// Where one move from standing at (node, lane) ends: standing again at a later node, or dead.
struct Outcome {
  bool alive = false;
  int node = 0;
  int lane = 0;
  bool coin = false;
  std::string death;  // why not, for the failure message
};

Outcome simulate(const Course& course, const Pace& pace, int node, int lane, Move move) {
  Outcome out;
  int target = lane;
  if (move == Move::HopLeft) target = lane - 1;
  if (move == Move::HopRight) target = lane + 1;
  if (target < 0 || target > 2) {
    out.death = "no lane there";
    return out;
  }
  float z = pace.z(node);
  float x = laneX(lane);
  const auto start = course.support(x, z);
  if (!start) {
    out.death = "no floor to start from";
    return out;
  }
  float y = start->top + start->rest;
  float vy = 0.0F;
  float vx = 0.0F;
  if (move == Move::Jump) vy = kJumpVy;
  if (move == Move::HopLeft || move == Move::HopRight) {
    vy = kHopVy;
    vx = move == Move::HopLeft ? -kHopVx : kHopVx;
  }
  bool airborne = move != Move::Run;
  for (int n = node + 1; n <= pace.lastNode + 200; ++n) {
    const float bottomBefore = y - kRest;
    z = pace.z(n);
    vy -= kGravity * kDt;
    y += vy * kDt;
    x += vx * kDt;
    bool settled = false;
    if (const auto s = course.support(x, z); s && y <= s->top + s->rest) {
      if (s->top - bottomBefore > kClimb) {
        out.death = "ran into a raised face";
      } else if (airborne && std::abs(x - laneX(target)) > kDrift) {
        out.death = "landed between lanes";
      } else {
        // Standing. A hop's sideways speed is not gone on landing: the impact takes part of it
        // and friction the rest over the next steps, and an impulse given meanwhile would add
        // to it, so nothing new starts until the runner has come to rest across.
        if (airborne) vx = std::copysign(std::max(0.0F, std::abs(vx) - kLandingGrip * std::abs(vy)), vx);
        vx = std::copysign(std::max(0.0F, std::abs(vx) - kSlideGrip * kDt), vx);
        airborne = false;
        y = s->top + s->rest;
        vy = 0.0F;
        settled = vx == 0.0F;
        if (settled && std::abs(x - laneX(target)) > kDrift) out.death = "came to rest between lanes";
        if (settled) x = laneX(target);
      }
    } else {
      airborne = true;  // off an edge: nothing can be started until it lands
    }
    if (out.death.empty() && y < kFallLimit && !course.floorBelow(x, z)) out.death = "fell";
    if (out.death.empty() && course.touchesBlock(x, y, z)) out.death = "hit a block";
    if (out.death.empty() && course.hitsFloorFace(x, y, z)) out.death = "ran into a raised face";
    if (!out.death.empty()) {
      out.death += " at z=" + std::to_string(z);
      return out;
    }
    out.coin = out.coin || course.reachesCoin(x, y, z);
    if (settled) {
      out.alive = n <= pace.lastNode;
      out.node = n;
      out.lane = target;
      if (!out.alive) out.death = "landed beyond the next tile's entry";
      return out;
    }
  }
  out.death = "never landed";
  return out;
}

// The search. win[node][lane]: from standing there, some sequence of moves reaches the end,
// where every jump or hop in it also works when pressed up to `window` steps late.
struct Passability {
  explicit Passability(const VariantLayout& layout, int window = kWindow, float speed = kNormalSpeed)
      : course(layout),
        pace(speed),
        outcome(static_cast<std::size_t>(pace.lastNode + 1)),
        win(outcome.size()),
        coin(outcome.size()) {
    for (int n = pace.lastNode; n >= 0; --n) {
      for (int l = 0; l < 3; ++l) {
        for (Move m : kMoves) outcome[n][l][static_cast<int>(m)] = simulate(course, pace, n, l, m);
        win[n][l] = n >= pace.endNode;
        for (Move m : kMoves) {
          if (n >= pace.endNode || !works(n, l, m, window)) continue;
          const Outcome& o = at(n, l, m);
          win[n][l] = true;
          coin[n][l] = coin[n][l] || o.coin || coin[o.node][o.lane];
        }
      }
    }
  }

  bool wins(int n, int l) const { return win[n][l]; }
  const Outcome& at(int n, int l, Move m) const { return outcome[n][l][static_cast<int>(m)]; }
  bool runsOn(int n, int l) const {
    const Outcome& o = at(n, l, Move::Run);
    return o.alive && o.node == n + 1 && o.lane == l;
  }
  bool works(int n, int l, Move m, int window) const {
    const int presses = m == Move::Run ? 0 : window;
    for (int late = 0; late <= presses; ++late) {
      const int pressNode = n + late;
      if (pressNode > pace.lastNode) return false;
      const Outcome& o = at(pressNode, l, m);
      if (!o.alive || !wins(o.node, o.lane)) return false;
      if (late < presses && !runsOn(pressNode, l)) return false;
    }
    return true;
  }
  bool fromEveryEntry() const {
    for (int n = 0; n <= pace.lastEntry; ++n) {
      for (int l = 0; l < 3; ++l) {
        if (!wins(n, l)) return false;
      }
    }
    return true;
  }
  bool coinTakenFromSomeLane() const { return coin[0][0] || coin[0][1] || coin[0][2]; }

  // The moves a player takes from (0, lane): runs where running still wins, otherwise the
  // first working jump or hop, pressed `late` steps into its window (0 to the window).
  struct Press {
    int node;
    Move move;
  };
  std::vector<Press> plan(int lane, int late, int& endLane, int window = kWindow) const {
    std::vector<Press> presses;
    int n = 0;
    int l = lane;
    while (n < pace.endNode && wins(n, l)) {
      if (works(n, l, Move::Run, window)) {
        n = at(n, l, Move::Run).node;
        continue;
      }
      bool moved = false;
      for (Move m : {Move::Jump, Move::HopLeft, Move::HopRight}) {
        if (!works(n, l, m, window)) continue;
        const int pressAt = n + std::min(late, window);
        presses.push_back({pressAt, m});
        const Outcome& o = at(pressAt, l, m);
        n = o.node;
        l = o.lane;
        moved = true;
        break;
      }
      if (!moved) break;
    }
    endLane = l;
    return presses;
  }

  // Why an entry cannot get through, for the failure message: the furthest node it runs to and
  // what becomes of each move there.
  std::string whyNot(int entry, int lane) const {
    int n = entry;
    int l = lane;
    while (n + 1 < pace.endNode && runsOn(n, l)) ++n;
    std::ostringstream os;
    os << "entering lane " << lane << " at z=" << pace.z(entry) << ", standing at z=" << pace.z(n) << ":";
    for (Move m : kMoves)
      os << " " << moveName(m) << " -> " << (at(n, l, m).alive ? "lands but cannot go on" : at(n, l, m).death) << ";";
    return os.str();
  }

  Course course;
  Pace pace;
  std::vector<std::array<std::array<Outcome, 4>, 3>> outcome;  // [node][lane][move]
  std::vector<std::array<bool, 3>> win;                        // [node][lane]
  std::vector<std::array<bool, 3>> coin;                       // [node][lane]: and takes the coin on the way
};

std::string describe(const VariantLayout& layout, const Passability& p) {
  std::string s = layout.name;
  for (int l = 0; l < 3; ++l) {
    for (int n = 0; n <= p.pace.lastEntry; ++n) {
      if (p.wins(n, l)) continue;
      s += "\n  " + p.whyNot(n, l);
      break;
    }
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// The passability search on every layout, and on layouts built to be impossible.

// At normal speed, and 10 % either side of it: the track's pace follows the smoothed frame time,
// so it wanders a little with the frame rate.
TEST(VariantPassability, EveryLayoutIsCrossedFromEveryLaneWithTheCoinOnALine) {
  for (float speed : {kNormalSpeed, kNormalSpeed * 0.9F, kNormalSpeed * 1.1F}) {
    for (int kind = 1; kind <= kVariantCount; ++kind) {
      const VariantLayout& layout = game::scenes::variantLayout(kind);
      const Passability p(layout, kWindow, speed);
      EXPECT_TRUE(p.fromEveryEntry()) << "kind " << kind << " at " << speed << " units/s: " << describe(layout, p);
      EXPECT_TRUE(p.coinTakenFromSomeLane())
          << "kind " << kind << " " << layout.name << " at " << speed << " units/s: no winning line takes the coin";
    }
  }
}

VariantLayout impossible(const char* name, VariantPiece root, std::vector<VariantPiece> pieces) {
  return {name, root, std::move(pieces), {0.0F, 1.0F, 20.0F}};
}
VariantPiece floorSpan(float z0, float z1, float x0 = -3.0F, float x1 = 3.0F) {
  return {PieceKind::Floor, {(x0 + x1) * 0.5F, -0.5F, (z0 + z1) * 0.5F}, {x1 - x0, 1.0F, z1 - z0}};
}
VariantPiece laneWall(float x, float z0, float z1) {
  return {PieceKind::Block, {x, 0.55F, (z0 + z1) * 0.5F}, {1.4F, 1.1F, z1 - z0}};
}

TEST(VariantPassability, RejectsLayoutsNoPlayerCanCross) {
  const VariantLayout cases[] = {
      // A gap far longer than any jump.
      impossible("FortyUnitGap", floorSpan(20, 24), {floorSpan(-24, -20)}),
      // Every lane closed.
      impossible("AllLanesWalled", floorSpan(-24, 24),
                 {laneWall(-2, -6, 18), laneWall(0, -6, 18), laneWall(2, -6, 18)}),
      // The centre closed too soon after the entry to hop out of it, too long to jump.
      impossible("CentreClosedAtTheDoor", floorSpan(-24, 24), {laneWall(0, -14, 18)}),
      // A bridge between two lanes, over a gap too long to jump: no hop lands on it.
      impossible("BridgeBetweenLanes", floorSpan(22, 24), {floorSpan(-24, -12), floorSpan(-12, 22, 0.4F, 1.6F)}),
      // A raised deck too short to land on, with a gap after it and no room to clear both.
      impossible("DeckBeforeGap", floorSpan(16, 24),
                 {floorSpan(-24, -10), {PieceKind::Floor, {0.0F, -0.1F, -5.0F}, {6.0F, 1.8F, 10.0F}}}),
  };
  for (const VariantLayout& layout : cases) {
    const Passability p(layout);
    EXPECT_FALSE(p.fromEveryEntry()) << layout.name << " was judged passable";
  }
}

TEST(VariantPassability, ATimingWindowIsDemandedNotJustAFramePerfectPress) {
  // 28.5 units of gap: a jump stays above the fall line for about 29.5 units, so only presses
  // within a few steps work. The search must find one with no window and refuse it with one.
  const VariantLayout nearLimit = impossible("GapAtTheJumpsLimit", floorSpan(14.5F, 24), {floorSpan(-24, -14)});
  EXPECT_TRUE(Passability(nearLimit, 0).fromEveryEntry());
  EXPECT_FALSE(Passability(nearLimit, kWindow).fromEveryEntry());
}

// ---------------------------------------------------------------------------------------------
// The table: extent, chaining contract, distinct layouts.

float pieceExtentZ(const VariantPiece& p) {
  const float a = p.pitchDegrees * 3.14159265F / 180.0F;
  return 0.5F * (p.size.z * std::cos(a) + p.size.y * std::abs(std::sin(a)));
}

TEST(VariantLayouts, StayWithinTheTileAndStartAndEndOnPlainFloor) {
  for (int kind = 1; kind <= kVariantCount; ++kind) {
    const VariantLayout& layout = game::scenes::variantLayout(kind);
    SCOPED_TRACE(std::string("kind ") + std::to_string(kind) + " " + layout.name);
    EXPECT_EQ(layout.root.kind, PieceKind::Floor);
    EXPECT_EQ(layout.root.pitchDegrees, 0.0F) << "the root's collider cannot be turned";
    std::vector<VariantPiece> all = layout.pieces;
    all.push_back(layout.root);
    for (const VariantPiece& p : all) {
      EXPECT_LE(std::abs(p.centre.z) + pieceExtentZ(p), 24.0F + 1e-3F);
      EXPECT_LE(std::abs(p.centre.x) + p.size.x * 0.5F, 3.5F + 1e-3F);
    }
    // Plain floor at height 0 in every lane over the first 8 and the last 4 units.
    const Course course(layout);
    for (float z = -24.0F; z <= 24.0F; z += 0.25F) {
      if (z > -16.0F && z < 20.0F) continue;
      for (float x : game::kLaneXs) {
        const auto s = course.support(x, z);
        ASSERT_TRUE(s) << "no floor at x=" << x << " z=" << z;
        EXPECT_NEAR(s->top, 0.0F, 1e-4F) << "x=" << x << " z=" << z;
        EXPECT_FALSE(course.touchesBlock(x, kRest, z)) << "x=" << x << " z=" << z;
      }
    }
  }
}

bool samePiece(const VariantPiece& a, const VariantPiece& b) {
  return a.kind == b.kind && a.centre == b.centre && a.size == b.size && a.pitchDegrees == b.pitchDegrees;
}

TEST(VariantLayouts, AllTwentyEightAreDifferentAndNamed) {
  std::set<std::string> names;
  for (int a = 1; a <= kVariantCount; ++a) {
    const VariantLayout& la = game::scenes::variantLayout(a);
    EXPECT_STRNE(la.name, "") << "kind " << a;
    EXPECT_TRUE(names.insert(la.name).second) << "name " << la.name << " used twice";
    for (int b = a + 1; b <= kVariantCount; ++b) {
      const VariantLayout& lb = game::scenes::variantLayout(b);
      const bool same = samePiece(la.root, lb.root) && la.pieces.size() == lb.pieces.size() &&
                        std::equal(la.pieces.begin(), la.pieces.end(), lb.pieces.begin(), samePiece);
      EXPECT_FALSE(same) << la.name << " and " << lb.name << " have the same layout";
    }
  }
}

TEST(VariantLayouts, AKindOutsideTheRangeIsRefusedWithALogLine) {
  std::vector<std::string> lines;
  engine::setLogToStderr(false);
  engine::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
  const VariantLayout& refused = game::scenes::variantLayout(0);
  const VariantLayout& past = game::scenes::variantLayout(kVariantCount + 1);
  engine::setLogSink(nullptr);
  engine::setLogToStderr(true);
  EXPECT_EQ(&refused, &game::scenes::variantLayout(1));
  EXPECT_EQ(&past, &game::scenes::variantLayout(1));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("variant kind 0"), std::string::npos) << lines[0];
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The built templates, in an app with a physics world.
namespace physics_test {
namespace {

class VariantTiles : public PhysicsScene {
 protected:
  void SetUp() override {
    game::layers::configure(world);
    Platform_Movement::pSpeed = 0.0F;  // the test moves the tiles itself, 0.5 a step
  }

  // A live copy of template `kind`, its root at z.
  GameObject& place(int kind, float z) {
    GameObject* tmpl = app.findAsset("Tile_" + std::to_string(kind));
    if (!tmpl) tmpl = &game::scenes::buildVariantTile(app, kind);
    GameObject* tile = app.instantiate(*tmpl);
    tile->transform().setPosition({0.0F, 0.0F, z});
    return *tile;
  }
};

TEST_F(VariantTiles, EachTemplateHasTheTileAnatomy) {
  for (int kind = 1; kind <= kVariantCount; ++kind) {
    const VariantLayout& layout = game::scenes::variantLayout(kind);
    SCOPED_TRACE(std::string("kind ") + std::to_string(kind) + " " + layout.name);
    GameObject& tile = game::scenes::buildVariantTile(app, kind);
    EXPECT_EQ(tile.name(), "Tile_" + std::to_string(kind));
    EXPECT_EQ(tile.tag(), "Box");
    EXPECT_NE(tile.getComponent<engine::MeshRenderer>(), nullptr);
    ASSERT_NE(tile.getComponent<BlockScript>(), nullptr);
    EXPECT_EQ(static_cast<int>(tile.getComponent<BlockScript>()->poolType), kind);
    EXPECT_NE(tile.getComponent<Platform_Movement>(), nullptr);

    // The tile trigger meets the track layer only: exactly one collider there, the root's.
    std::vector<engine::Collider*> colliders;
    tile.getComponentsInChildren(colliders, true);
    int onTrack = 0;
    for (engine::Collider* c : colliders) {
      if (c->gameObject().layer() != game::layers::kTrack) continue;
      ++onTrack;
      EXPECT_EQ(&c->gameObject(), &tile) << c->gameObject().name();
    }
    EXPECT_EQ(onTrack, 1);

    // The coin slot, then the pieces.
    ASSERT_GE(tile.childCount(), 3u);
    GameObject& coin = *game::coinOf(tile);
    EXPECT_EQ(coin.tag(), "PickUp");
    ASSERT_NE(coin.getComponent<engine::SphereCollider>(), nullptr);
    EXPECT_TRUE(coin.getComponent<engine::SphereCollider>()->isTrigger());
    EXPECT_EQ(coin.transform().localPosition(), layout.coin);
    const std::vector<VariantPiece>& glows = game::scenes::variantGlows(kind);
    EXPECT_EQ(tile.childCount(), game::kFirstPieceSlot + layout.pieces.size() + glows.size());
    // After the pieces, the glow surfaces: floors ("Box") that start open.
    for (std::size_t i = 0; i < glows.size(); ++i) {
      const GameObject& glow = *game::pieceOf(tile, layout.pieces.size() + i);
      EXPECT_EQ(glow.tag(), "Box") << glow.name();
      EXPECT_NE(glow.getComponent<PatternGlowScript>(), nullptr) << glow.name();
      const auto* box = glow.getComponent<engine::BoxCollider>();
      ASSERT_NE(box, nullptr) << glow.name();
      EXPECT_FALSE(box->enabled()) << glow.name();
      EXPECT_EQ(glow.transform().localPosition(), glows[i].centre) << glow.name();
    }
    // Everything drawn stays on the tile: 48 long, no wider than its rails.
    std::vector<engine::MeshRenderer*> drawn;
    tile.getComponentsInChildren(drawn, true);
    for (engine::MeshRenderer* r : drawn) {
      const engine::Transform& t = r->transform();
      const bool isRoot = &r->gameObject() == &tile;
      const glm::vec3 lo = r->mesh->boundsMin();
      const glm::vec3 hi = r->mesh->boundsMax();
      for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 c((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
        const glm::vec3 p = isRoot ? c : t.localPosition() + t.localRotation() * c;
        EXPECT_LE(std::abs(p.z), 24.0F + 1e-3F) << r->gameObject().name();
        EXPECT_LE(std::abs(p.x), 3.5F + 1e-3F) << r->gameObject().name();
      }
    }
    // Floors are "Box" (the ground check), blocks "Hurdle_cube" (a touch ends the run).
    for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
      const GameObject& piece = *game::pieceOf(tile, i);
      const PieceKind k = layout.pieces[i].kind;
      if (k == PieceKind::Floor) {
        EXPECT_EQ(piece.tag(), "Box") << piece.name();
      }
      if (k == PieceKind::Block) {
        EXPECT_EQ(piece.tag(), "Hurdle_cube") << piece.name();
      }
      EXPECT_EQ(piece.getComponent<engine::Collider>() != nullptr, k != PieceKind::Decor) << piece.name();
    }
  }
}

// Rays straight down over a grid of each placed tile land where the table's boxes say. Heights
// differ by 0.5 at least; the ray's hit point on a long box can be up to about 0.13 high.
TEST_F(VariantTiles, CollidersSitWhereTheTableSays) {
  constexpr float kRayPrecision = 0.15F;
  for (int kind = 1; kind <= kVariantCount; ++kind) {
    const VariantLayout& layout = game::scenes::variantLayout(kind);
    const float rootZ = 200.0F * static_cast<float>(kind);  // apart, so rays see one tile
    place(kind, rootZ);
    steps(1);
    const Course course(layout);
    int misses = 0;
    for (float z = -23.75F; z < 24.0F; z += 0.5F) {
      for (float x = -2.75F; x <= 2.75F; x += 0.5F) {
        std::optional<float> expected;
        if (auto s = course.support(x, z)) expected = s->top;
        for (const Course::Box& b : course.blocks) {
          if (std::abs(x - b.centre.x) < b.half.x && std::abs(z - b.centre.z) < b.half.z) {
            expected = std::max(expected.value_or(-1e9F), b.centre.y + b.half.y);
          }
        }
        engine::RaycastHit hit;
        const bool got = world.raycast({x, 10.0F, rootZ + z}, {0.0F, -1.0F, 0.0F}, hit, 20.0F);
        const bool ok = got == expected.has_value() && (!got || std::abs(hit.point.y - *expected) < kRayPrecision);
        if (!ok && ++misses <= 3) {
          ADD_FAILURE() << layout.name << " at x=" << x << " z=" << z << ": ray "
                        << (got ? std::to_string(hit.point.y) : "missed") << ", table "
                        << (expected ? std::to_string(*expected) : "no floor");
        }
      }
    }
  }
}

// The search's plan from each lane, played on the physics layer: the built tile slides under a
// z-locked runner, the plan's impulses are applied at its steps, and the run must neither fall
// (ground ray misses below 0.7) nor touch a block. Each press comes at the start and again at
// the end of its window, the two edges the search vouches for, at the speeds it was run at.
TEST_F(VariantTiles, TheSearchsPlanCrossesTheBuiltTileOnThePhysicsLayer) {
  for (int kind = 1; kind <= kVariantCount; ++kind) {
    const VariantLayout& layout = game::scenes::variantLayout(kind);
    for (float speed : {kNormalSpeed, kNormalSpeed * 0.9F, kNormalSpeed * 1.1F}) {
      const Passability search(layout, kWindow, speed);
      for (int lane = 0; lane < 3; ++lane) {
        if (!search.wins(0, lane)) continue;  // reported by the passability test
        for (int late : {0, kWindow}) {
          SCOPED_TRACE(std::string(layout.name) + " at " + std::to_string(speed) + " units/s from lane " +
                       std::to_string(lane) + ", pressing " + std::to_string(late) + " steps into each window");
          int endLane = lane;
          const auto presses = search.plan(lane, late, endLane);
          // The runner settles on the tile before this one for 20 steps, then stands at z = -24.
          constexpr int kSettle = 20;
          const float lead = search.pace.stepZ * static_cast<float>(kSettle);
          GameObject& tile = place(kind, 24.0F + lead);
          tile.addComponent<Slider>(glm::vec3(0.0F, 0.0F, -speed));
          GameObject& before = this->tile("Before", {0.0F, 0.0F, lead - 24.0F}, Motion::Static);
          before.addComponent<Slider>(glm::vec3(0.0F, 0.0F, -speed));
          GameObject& after = this->tile("After", {0.0F, 0.0F, 72.0F + lead}, Motion::Static);
          after.addComponent<Slider>(glm::vec3(0.0F, 0.0F, -speed));
          GameObject& runner = makeRunner(app, {laneX(lane), 0.6F, 0.0F});
          std::string touched;
          runner.addComponent<Recorder>().hook = [&](const std::string& what, GameObject& other) {
            if (what == "contact-enter" && other.compareTag("Hurdle_cube") && touched.empty()) touched = other.name();
          };
          steps(kSettle);
          auto& rb = *runner.getComponent<Rigidbody>();
          std::string failure;
          std::size_t next = 0;
          for (int node = 0; node < search.pace.lastNode && failure.empty(); ++node) {
            if (next < presses.size() && presses[next].node == node) {
              const Move m = presses[next++].move;
              const float side = m == Move::HopLeft ? -1.0F : (m == Move::HopRight ? 1.0F : 0.0F);
              rb.addForce(m == Move::Jump ? glm::vec3(0.0F, 30.0F, 0.0F) : glm::vec3(side * 15.6F, 15.0F, 0.0F),
                          engine::ForceMode::Impulse);
            }
            steps(1);
            const glm::vec3 p = runner.transform().position();
            const float z = p.z - tile.transform().position().z;
            engine::RaycastHit hit;
            if (p.y < kFallLimit && !world.raycast(p, {0.0F, -1.0F, 0.0F}, hit))
              failure = "fell at z=" + std::to_string(z);
            if (!touched.empty()) failure = "touched " + touched + " at z=" + std::to_string(z);
          }
          EXPECT_EQ(failure, "");
          EXPECT_EQ(next, presses.size()) << "presses left over";
          const glm::vec3 end = runner.transform().position();
          EXPECT_NEAR(end.x, laneX(endLane), kDrift);
          EXPECT_LT(end.y, kFallLimit);
          app.destroy(runner);
          app.destroy(tile);
          app.destroy(before);
          app.destroy(after);
          steps(1);
        }
      }
    }
  }
}

}  // namespace
}  // namespace physics_test
