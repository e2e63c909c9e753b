#pragma once
// What a tile is made of, by child index: the one place that says it. The tile templates are
// built to it, the track generator, the cubes, the pick-ups and the autopilot read through it.
//
//   every tile root   child 2: the coin slot (a pick-up tagged "PickUp")
//   a plain tile      children 3 to 7: the five obstacle cubes; child 8: the power-up slot,
//                     holding the wing pick-up
//   a variant tile    children 3 onwards: the pieces of its layout, in order
//   an obstacle cube  child 0: the drop part (a falling cube's body; its child 0 is the
//                     figure); child 1: the dust effect; child 2: the rise part (a move-up
//                     cube's body)
//
// Lanes, across the track: x = -2 (left, lane 0), 0 (centre, lane 1), +2 (right, lane 2).
// The coin slot's colour says the coin's kind: blue fills the power meter, yellow counts.
#include <array>
#include <cstddef>

#include "engine/game_object.h"
#include "engine/render/material.h"
#include "game/services/colour_hex.h"

namespace game {

// ---- lanes ----
inline constexpr int kLaneCount = 3;
inline constexpr int kLeftLane = 0;
inline constexpr int kCentreLane = 1;
inline constexpr int kRightLane = 2;
inline constexpr std::array<float, kLaneCount> kLaneXs = {-2.0F, 0.0F, 2.0F};

// The x of lane 0-2.
constexpr float laneX(int lane) { return kLaneXs[static_cast<std::size_t>(lane)]; }
constexpr bool isLane(int lane) { return lane >= 0 && lane < kLaneCount; }
// The lane an x is nearest to (halfway between two lanes counts as the centre).
constexpr int laneNearestX(float x) { return x < -1.0F ? kLeftLane : (x > 1.0F ? kRightLane : kCentreLane); }

// ---- a tile's children ----
inline constexpr std::size_t kCoinSlot = 2;
inline constexpr std::size_t kFirstCubeSlot = 3;
inline constexpr int kCubeCount = 5;
inline constexpr std::size_t kPowerUpSlot = 8;
inline constexpr std::size_t kFirstPieceSlot = 3;  // a variant tile's first layout piece

// ---- an obstacle cube's children ----
inline constexpr std::size_t kDropPart = 0;
inline constexpr std::size_t kDustPart = 1;
inline constexpr std::size_t kRisePart = 2;
inline constexpr std::size_t kDropFigure = 0;  // within the drop part

// The heights the placement gives a cube's pivot: standing on the floor, or hanging until it
// is let fall.
inline constexpr float kCubeRestingY = 0.28F;
inline constexpr float kCubeHangingY = 8.0F;

// ---- the coin's two kinds, by colour ----
inline constexpr const char* kBlueCoinHex = "1988B5FF";
inline constexpr const char* kYellowCoinHex = "927B02FF";
// The kind is the colour's own: its bytes against the blue's, alpha ignored.
inline bool isBlueCoin(engine::Color c) { return rgbOf(c, ByteRounding::Nearest) == rgbFromHex(kBlueCoinHex); }

// Accessors: nullptr where the object has no such child.
inline engine::GameObject* coinOf(const engine::GameObject& tile) { return tile.child(kCoinSlot); }
// Cube i (0-4) of a plain tile.
inline engine::GameObject* cubeOf(const engine::GameObject& tile, int i) {
  return tile.child(kFirstCubeSlot + static_cast<std::size_t>(i));
}
inline engine::GameObject* powerUpSlotOf(const engine::GameObject& tile) { return tile.child(kPowerUpSlot); }
// The wing pick-up itself ("Wing-Icon") inside a power-up slot: taking it switches it off while
// its slot stays on.
inline constexpr std::size_t kWingIconSlot = 0;
inline engine::GameObject* wingIconOf(const engine::GameObject& slot) { return slot.child(kWingIconSlot); }
// Piece i of a variant tile's layout.
inline engine::GameObject* pieceOf(const engine::GameObject& tile, std::size_t i) {
  return tile.child(kFirstPieceSlot + i);
}
inline engine::GameObject* dropPartOf(const engine::GameObject& cube) { return cube.child(kDropPart); }
inline engine::GameObject* dustOf(const engine::GameObject& cube) { return cube.child(kDustPart); }
inline engine::GameObject* risePartOf(const engine::GameObject& cube) { return cube.child(kRisePart); }
inline engine::GameObject* figureOf(const engine::GameObject& cube) {
  const engine::GameObject* drop = dropPartOf(cube);
  return drop ? drop->child(kDropFigure) : nullptr;
}

}  // namespace game
