#pragma once
// The plain tile template (kind 0), built to the tile anatomy: the floor, two rails, the coin
// slot, the five obstacle cubes (each with its drop part, dust effect and rise part) and the
// power-up slot with the wing pick-up.
#include "game/track/tile_anatomy.h"

namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace game::scenes {

// Where the five cubes stand along the tile (z, from its centre), and their size.
inline constexpr float kCubeZ[kCubeCount] = {-18.0F, -9.0F, 0.0F, 9.0F, 18.0F};
inline constexpr float kCubeSize = 1.1F;
// The body's centre above the cube's pivot: resting, the body stands on the floor.
inline constexpr float kCubeLift = kCubeSize * 0.5F - game::kCubeRestingY;

engine::GameObject& buildPlainTile(engine::App& app);

}  // namespace game::scenes
