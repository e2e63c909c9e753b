#include "game/scenes/variant_tiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/physics/collider.h"
#include "game/scenes/tile_kit.h"
#include "game/track/tile_anatomy.h"

namespace game::scenes {
namespace {

using Kind = VariantPiece::Kind;

// Sizes the layouts share. The layouts are drawn to the runner's figures at normal speed (25
// units of track a second): a jump stays above the fall line for about 29.5 units and lands
// about 30.5 on; a hop lands about 15.5 on and has come to rest across about 6 later; leaving
// a walled lane sideways takes about 12 units. The passability check in the tests simulates
// exactly this and sets the margins (a press may come 0.1 s late).
constexpr float kHalfTile = kTileLength * 0.5F;
constexpr float kHalfWidth = kTileWidth * 0.5F;
constexpr float kLaneHalf = 1.0F;     // a lane strip is 2 wide
constexpr float kBridgeHalf = 0.8F;   // narrow bridges: 1.6 wide, room for a hop landing 0.25 off
constexpr float kWallHalf = 0.7F;     // lane blocks: 1.4 wide, so a hop clears them sooner
constexpr float kBlockHeight = 1.1F;  // as tall as an obstacle cube: a jump clears it
constexpr float kFloorBottom = -kFloorThickness;
constexpr float kRampThickness = 0.5F;
constexpr float kGlowThickness = 0.2F;
constexpr float kShortestGap = 0.25F;  // shorter breaks between floors are seams, not gaps
constexpr float kDegrees = 3.14159265F / 180.0F;

// A floor box from x0 to x1 and z0 to z1 whose top is at `top`; raised floors reach down to
// the common floor bottom so that their sides show no gap.
VariantPiece floorBox(float x0, float x1, float z0, float z1, float top = 0.0F) {
  const float bottom = std::fmin(kFloorBottom, top - kFloorThickness);
  return {Kind::Floor, {(x0 + x1) * 0.5F, (top + bottom) * 0.5F, (z0 + z1) * 0.5F}, {x1 - x0, top - bottom, z1 - z0}};
}
// Floor across all three lanes.
VariantPiece span(float z0, float z1, float top = 0.0F) { return floorBox(-kHalfWidth, kHalfWidth, z0, z1, top); }
// Floor under one lane (0 left, 1 centre, 2 right).
VariantPiece lane(int laneIndex, float z0, float z1, float top = 0.0F) {
  const float x = laneX(laneIndex);
  return floorBox(x - kLaneHalf, x + kLaneHalf, z0, z1, top);
}
// A narrow bridge along one lane.
VariantPiece bridge(int laneIndex, float z0, float z1) {
  const float x = laneX(laneIndex);
  return floorBox(x - kBridgeHalf, x + kBridgeHalf, z0, z1);
}
// A fixed block closing one lane from z0 to z1, standing on the floor.
VariantPiece wall(int laneIndex, float z0, float z1, float height = kBlockHeight) {
  return {Kind::Block, {laneX(laneIndex), height * 0.5F, (z0 + z1) * 0.5F}, {kWallHalf * 2.0F, height, z1 - z0}};
}
// A block across all three lanes: only a jump clears it.
VariantPiece hurdle(float z0, float z1) {
  return {Kind::Block, {0.0F, kBlockHeight * 0.5F, (z0 + z1) * 0.5F}, {kTileWidth, kBlockHeight, z1 - z0}};
}
// A ramp across all lanes whose top runs straight from height y0 at z0 to y1 at z1.
VariantPiece ramp(float z0, float z1, float y0, float y1) {
  const float run = z1 - z0;
  const float rise = y1 - y0;
  const float angle = std::atan2(rise, run);
  const float length = std::sqrt(run * run + rise * rise);
  // The box hangs below the middle of its top face, along the face's normal (0, cos, -sin).
  const glm::vec3 topMiddle(0.0F, (y0 + y1) * 0.5F, (z0 + z1) * 0.5F);
  const glm::vec3 normal(0.0F, std::cos(angle), -std::sin(angle));
  VariantPiece p{Kind::Floor, topMiddle - normal * (kRampThickness * 0.5F), {kTileWidth, kRampThickness, length}};
  p.pitchDegrees = angle * 180.0F / 3.14159265F;
  return p;
}

// Lanes, for reading the table.
constexpr int L = kLeftLane;
constexpr int C = kCentreLane;
constexpr int R = kRightLane;

// One entry per kind, in kind order. Each comment says what the player has to do.
std::array<VariantLayout, kVariantCount> makeLayouts() {
  return {{
      // 1: a gap across all lanes: jump.
      {"GapAllLanes", span(8, 24), {span(-24, -6)}, {0.0F, 2.2F, 1.0F}},
      // 2: the left lane is walled off: hop out of it early.
      {"LeftLaneClosed", span(-24, 24), {wall(L, -6, 18)}, {0.0F, 1.0F, 6.0F}},
      // 3: the right lane is walled off, a little later and shorter.
      {"RightLaneClosed", span(-24, 24), {wall(R, -3, 15)}, {0.0F, 1.0F, 6.0F}},
      // 4: a wall down the centre: keep to a side.
      {"CentreWall", span(-24, 24), {wall(C, -6, 18)}, {-2.0F, 1.0F, 6.0F}},
      // 5: two hurdles across all lanes, close together: one long jump clears both.
      {"DoubleHurdle", span(-24, 24), {hurdle(-2, 0), hurdle(6, 8)}, {0.0F, 2.4F, 3.0F}},
      // 6: the centre is walled, then holed: one long jump over both, or step aside early.
      {"WallThenGap",
       span(14, 24),
       {span(-24, 6), lane(L, 6, 14), lane(R, 6, 14), wall(C, -6, 2)},
       {-2.0F, 1.0F, 10.0F}},
      // 7: a gap too long to jump, spanned by one narrow bridge in the centre: hop onto it.
      {"NarrowBridgeCentre", span(20, 24), {span(-24, -8), bridge(C, -8, 20)}, {0.0F, 1.0F, 8.0F}},
      // 8: the same gap with two narrow bridges on the sides and nothing in the centre.
      {"TwinBridges", span(20, 24), {span(-24, -8), bridge(L, -8, 20), bridge(R, -8, 20)}, {2.0F, 1.0F, 8.0F}},
      // 9: one bridge on the left: from the centre hop onto it, from the right jump the gap.
      {"NarrowBridgeLeft", span(20, 24), {span(-24, -3), bridge(L, -3, 20)}, {-2.0F, 1.0F, 10.0F}},
      // 10: a bridge that changes lane, from the centre to the right: from the left, hop onto it
      // and hop again; from the right, jump onto its second half.
      {"ZigzagBridge", span(20, 24), {span(-24, -8), bridge(C, -8, 6), bridge(R, 2, 20)}, {2.0F, 1.0F, 14.0F}},
      // 11: a raised deck across the track: jump up onto it, run off its end.
      {"RaisedStep", span(10, 24), {span(-24, -10), span(-10, 10, 0.8F)}, {0.0F, 1.8F, 4.0F}},
      // 12: a ramp to a deck that ends over a gap: run off and glide across.
      {"RampGlide", span(12, 24), {span(-24, -14), ramp(-14, -8, 0.0F, 1.0F), span(-8, 4, 1.0F)}, {0.0F, 1.4F, 8.0F}},
      // 13: a tall wall down the centre, then stairs of two short ramps up to a deck beside it:
      // step out of the centre early, climb, drop off the deck.
      {"Stairs",
       span(10, 24),
       {span(-24, 0), ramp(0, 2, 0.0F, 0.5F), span(2, 3, 0.5F), ramp(3, 5, 0.5F, 1.0F), span(5, 10, 1.0F),
        wall(C, -5, 16, 2.1F)},
       {-2.0F, 2.0F, 7.5F}},
      // 14: a ramp to a high deck, then steps down over two gaps: glide down them.
      {"DropStairs",
       span(18, 24),
       {span(-24, -16), ramp(-16, -10, 0.0F, 1.0F), span(-10, -2, 1.0F), span(4, 12, 0.5F)},
       {0.0F, 1.5F, 8.0F}},
      // 15: short walls on both sides, then a long one in the centre: weave through, or jump the
      // wall of your side.
      {"Slalom", span(-24, 24), {wall(L, -6, -1), wall(R, -6, -1), wall(C, 12, 19)}, {0.0F, 1.0F, 2.0F}},
      // 16: a low hurdle across all lanes: jump it.
      {"HurdleRow", span(-24, 24), {hurdle(-1, 1)}, {0.0F, 2.3F, 0.0F}},
      // 17: jump across a gap up onto a raised island, then run off it and glide over the next.
      {"Island", span(20, 24), {span(-24, -16), span(-4, 12, 1.0F)}, {0.0F, 2.0F, 8.0F}},
      // 18: a gap across all lanes, then gaps on both sides: from the centre jump the first; from
      // a side hop across it into the centre.
      {"TwinGaps", span(18, 24), {span(-24, -12), span(-4, 10), lane(C, 10, 18)}, {0.0F, 1.0F, 14.0F}},
      // 19: a gap in each lane, one after another: jump yours or dodge it.
      {"StaggeredGaps",
       span(16, 24),
       {span(-24, -16), lane(L, -16, -12), lane(L, -4, 16), lane(C, -16, -4), lane(C, 4, 16), lane(R, -16, 4),
        lane(R, 12, 16)},
       {-2.0F, 1.0F, 8.0F}},
      // 20: both sides fall away: hop into the centre or jump.
      {"SideGaps", span(8, 24), {span(-24, -8), lane(C, -8, 8)}, {0.0F, 1.0F, 0.0F}},
      // 21: a wall on the left, then one on the right: weave into the centre, or jump the left one.
      {"Chicane", span(-24, 24), {wall(L, -6, 6), wall(R, 6, 18)}, {0.0F, 1.0F, 10.0F}},
      // 22: both sides walled: get into the centre and stay there.
      {"CentreOnly", span(-24, 24), {wall(L, -6, 16), wall(R, -6, 16)}, {0.0F, 1.0F, 5.0F}},
      // 23: the centre lane is raised: jump up onto it or keep to a side.
      {"RaisedCentreLane", span(-24, 24), {lane(C, -8, 14, 0.6F)}, {0.0F, 1.6F, 4.0F}},
      // 24: a gap on the left and a wall in the centre: the right lane is the easy way.
      {"GapLeftWallCentre",
       span(8, 24),
       {span(-24, -4), lane(C, -4, 8), lane(R, -4, 8), wall(C, -2, 14)},
       {2.0F, 1.0F, 4.0F}},
      // 25: holes in a checker pattern: in the centre jump its one hole, on a side one long jump
      // clears both.
      {"Checkerboard",
       span(10, 24),
       {span(-24, -10), lane(L, -6, 6), lane(C, -10, -2), lane(C, 4, 10), lane(R, -6, 6)},
       {0.0F, 2.2F, 1.0F}},
      // 26: short pillars scattered over the lanes: dodge or jump them.
      {"Pillars", span(-24, 24), {wall(L, -4, -2), wall(C, 4, 6), wall(R, 12, 14)}, {0.0F, 1.0F, 10.0F}},
      // 27: both sides raised: jump up onto one or take the centre.
      {"RaisedSides", span(-24, 24), {lane(L, -6, 12, 1.0F), lane(R, -6, 12, 1.0F)}, {0.0F, 1.0F, 4.0F}},
      // 28: a narrow centre bridge with a block on it: from the centre jump the block, from a side
      // jump the gap.
      {"BridgeHurdle", span(16, 24), {span(-24, -8), bridge(C, -8, 16), wall(C, 4, 6)}, {0.0F, 2.2F, 5.0F}},
  }};
}

// The top of floor piece `p` over (x, z) in the tile's space, if (x, z) is over it.
std::optional<float> floorTop(const VariantPiece& p, float x, float z) {
  if (p.kind != Kind::Floor || std::abs(x - p.centre.x) > p.size.x * 0.5F) return std::nullopt;
  const float s = std::sin(p.pitchDegrees * kDegrees);
  const float c = std::cos(p.pitchDegrees * kDegrees);
  const float halfY = p.size.y * 0.5F;
  const float along = (z - p.centre.z + halfY * s) / c;  // on the top face, from its middle
  if (std::abs(along) > p.size.z * 0.5F) return std::nullopt;
  return p.centre.y + halfY * c + along * s;
}

std::optional<float> highestTop(const VariantLayout& layout, float x, float z) {
  std::optional<float> best = floorTop(layout.root, x, z);
  for (const VariantPiece& p : layout.pieces) {
    if (const auto top = floorTop(p, x, z); top && (!best || *top > *best)) best = top;
  }
  return best;
}

// The gaps along each lane's centre line, each bridged by a glow surface. The runner stands on
// its lane's centre (power modes hold it there), so a bridge narrower than the lane is floor.
std::vector<VariantPiece> glowsOver(const VariantLayout& layout) {
  std::vector<VariantPiece> out;
  for (const float x : game::kLaneXs) {
    // The z ranges the floors' top faces cover on this line, merged.
    std::vector<std::pair<float, float>> covered;
    auto add = [&](const VariantPiece& p) {
      if (p.kind != Kind::Floor || std::abs(x - p.centre.x) > p.size.x * 0.5F) return;
      const float s = std::sin(p.pitchDegrees * kDegrees);
      const float c = std::cos(p.pitchDegrees * kDegrees);
      const float middle = p.centre.z - p.size.y * 0.5F * s;
      const float half = p.size.z * 0.5F * c;
      covered.emplace_back(middle - half, middle + half);
    };
    add(layout.root);
    for (const VariantPiece& p : layout.pieces) add(p);
    std::sort(covered.begin(), covered.end());
    float reached = -kHalfTile;
    auto gapTo = [&](float end) {
      if (end - reached < kShortestGap) return;
      const auto before = highestTop(layout, x, reached - 1e-3F);
      const auto after = highestTop(layout, x, end + 1e-3F);
      const float top = std::min(before.value_or(0.0F), after.value_or(0.0F));
      out.push_back({Kind::Glow,
                     {x, top - kGlowThickness * 0.5F, (reached + end) * 0.5F},
                     {kLaneHalf * 2.0F, kGlowThickness, end - reached}});
    };
    for (const auto& [z0, z1] : covered) {
      if (z0 > reached) gapTo(std::min(z0, kHalfTile));
      reached = std::max(reached, z1);
    }
    if (reached < kHalfTile) gapTo(kHalfTile);
  }
  return out;
}

const std::array<VariantLayout, kVariantCount>& layouts() {
  static const std::array<VariantLayout, kVariantCount> table = makeLayouts();
  return table;
}

const std::array<std::vector<VariantPiece>, kVariantCount>& glowTable() {
  static const std::array<std::vector<VariantPiece>, kVariantCount> table = [] {
    std::array<std::vector<VariantPiece>, kVariantCount> t;
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = glowsOver(layouts()[i]);
    return t;
  }();
  return table;
}

int checkedKind(int kind, const char* what) {
  if (kind >= 1 && kind <= kVariantCount) return kind;
  engine::log(std::string(what) + ": variant kind " + std::to_string(kind) + " is not 1-" +
              std::to_string(kVariantCount) + "; using kind 1");
  return 1;
}

}  // namespace

const VariantLayout& variantLayout(int kind) {
  return layouts()[static_cast<std::size_t>(checkedKind(kind, "variantLayout") - 1)];
}

const std::vector<VariantPiece>& variantGlows(int kind) {
  return glowTable()[static_cast<std::size_t>(checkedKind(kind, "variantGlows") - 1)];
}

engine::GameObject& buildVariantTile(engine::App& app, int kind) {
  kind = checkedKind(kind, "buildVariantTile");
  const VariantLayout& layout = layouts()[static_cast<std::size_t>(kind - 1)];
  engine::GameObject& tile = makeTileRoot(app, kind, layout.root.centre, layout.root.size);
  // Gate posts at the entry, so a variant tile announces itself; then the coin slot and the
  // layout's pieces, as the tile anatomy has them.
  const glm::vec3 post(0.3F, 1.5F, 0.3F);
  addDecor(tile, "LeftGatePost", {-kHalfWidth - 0.25F, post.y * 0.5F, -kHalfTile + 0.5F}, post);
  addDecor(tile, "RightGatePost", {kHalfWidth + 0.25F, post.y * 0.5F, -kHalfTile + 0.5F}, post);
  addCoin(tile, layout.coin);
  auto index = kFirstPieceSlot;
  for (const VariantPiece& p : layout.pieces) {
    // Appended rather than "_" + ...: GCC 12 at -O3 warns falsely on that form (-Wrestrict).
    std::string suffix("_");
    suffix += std::to_string(index++);
    switch (p.kind) {
      case Kind::Floor: {
        engine::GameObject& floor = addFloor(tile, "Floor" + suffix, p.centre, p.size);
        if (p.pitchDegrees != 0.0F) floor.transform().setLocalEulerAngles({-p.pitchDegrees, 0.0F, 0.0F});
        break;
      }
      case Kind::Block:
        addBlock(tile, "Block" + suffix, p.centre, p.size);
        break;
      case Kind::Decor:
        addDecor(tile, "Decor" + suffix, p.centre, p.size);
        break;
      case Kind::Glow:
        break;  // not a piece of the layout's own
    }
  }
  for (const VariantPiece& g : glowTable()[static_cast<std::size_t>(kind - 1)]) {
    std::string name("Glow_");
    name += std::to_string(index++);
    engine::GameObject& glow = addGlow(tile, std::move(name), g.centre, g.size);
    // Open until a power mode or a blink makes it solid.
    if (auto* box = glow.getComponent<engine::BoxCollider>()) box->setEnabled(false);
  }
  return tile;
}

}  // namespace game::scenes
