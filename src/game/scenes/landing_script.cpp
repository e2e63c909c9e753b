/*
 * Adds the landing component to a tile and points its slots at the tile's cubes in index order,
 * obj1 at cube 0, so the cubes must exist first.
 */
#include "game/scenes/landing_script.h"

#include "engine/game_object.h"
#include "game/obstacles/cube_animation_script.h"
#include "game/track/tile_anatomy.h"

namespace game::scenes {

void addLandingScript(engine::GameObject& tile) {
  auto& landing = tile.addComponent<CubeAnimationScript>();
  engine::Ref<engine::GameObject>* slots[kCubeCount] = {&landing.obj1, &landing.obj2, &landing.obj3, &landing.obj4,
                                                        &landing.obj5};
  for (int i = 0; i < kCubeCount; ++i) *slots[i] = cubeOf(tile, i);
}

}  // namespace game::scenes
