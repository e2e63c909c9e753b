#include "game/services/layers.h"

#include "engine/physics/physics_world.h"

namespace game::layers {

void configure(engine::PhysicsWorld& world) {
  // The tile trigger counts tiles: it must see each tile's one track collider and nothing else
  // (not the floor pieces of a variant tile, not the cubes, coins or the player).
  for (int layer = 0; layer < engine::kLayerCount; ++layer) {
    world.setLayerCollision(kTileTrigger, layer, layer == kTrack);
  }
  // Pick-ups are triggers on tiles: without this they would pair with their own tile's floor and
  // the cubes every step for nothing.
  for (int layer = 0; layer < engine::kLayerCount; ++layer) {
    world.setLayerCollision(kPickUp, layer, layer == kPlayer);
  }
  // Obstacles: harmless ones meet everything a cube meets (their tile, so a falling cube still
  // lands) except the player, who runs through them during a power mode or the blink.
  world.setLayerCollision(kCube, kPlayer, true);
  world.setLayerCollision(kHarmlessCube, kPlayer, false);
}

}  // namespace game::layers
