#pragma once
// The landing of falling cubes on a plain tile: CubeAnimationScript on the tile root, over its
// five cubes.
namespace engine {
class GameObject;
}

namespace game::scenes {

void addLandingScript(engine::GameObject& tile);

}  // namespace game::scenes
