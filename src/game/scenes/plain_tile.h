#pragma once
// The plain tile template (kind 0): the floor, two rails, the coin slot at child 2, the five
// obstacle cubes at children 3 to 7 (each with its drop part, dust effect and rise part) and the
// power-up slot with the wing pick-up at child 8.
namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace game::scenes {

// Where the five cubes stand along the tile (z, from its centre), and their size.
inline constexpr float kCubeZ[5] = {-18.0F, -9.0F, 0.0F, 9.0F, 18.0F};
inline constexpr float kCubeSize = 1.1F;

engine::GameObject& buildPlainTile(engine::App& app);

}  // namespace game::scenes
