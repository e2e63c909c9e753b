// The tile anatomy every reader goes by (the track generator, the cubes, the pick-ups, the
// autopilot): the plain tile template holds in each slot what that slot is read as.
#include "game/track/tile_anatomy.h"

#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "engine/ui/animator.h"
#include "game/obstacles/cube_animation_script.h"
#include "game/obstacles/cube_movement.h"
#include "game/scenes/plain_tile.h"
#include "game_test_support.h"

namespace {

using engine::GameObject;

TEST(TileAnatomy, ThePlainTileHoldsWhatEachSlotIsReadAs) {
  test::GameApp game;
  const GameObject& tile = game::scenes::buildPlainTile(game.app());
  ASSERT_EQ(tile.childCount(), game::kPowerUpSlot + 1);

  const GameObject* coin = game::coinOf(tile);
  EXPECT_EQ(coin->tag(), "PickUp");
  ASSERT_NE(coin->getComponent<engine::SphereCollider>(), nullptr);
  EXPECT_TRUE(coin->getComponent<engine::SphereCollider>()->isTrigger());

  const auto* landing = tile.getComponent<CubeAnimationScript>();
  ASSERT_NE(landing, nullptr);
  const engine::Ref<GameObject> landed[game::kCubeCount] = {landing->obj1, landing->obj2, landing->obj3, landing->obj4,
                                                            landing->obj5};
  for (int i = 0; i < game::kCubeCount; ++i) {
    SCOPED_TRACE("cube " + std::to_string(i));
    const GameObject& cube = *game::cubeOf(tile, i);
    EXPECT_EQ(cube.tag(), "Hurdle_cube");
    EXPECT_NE(cube.getComponent<CubeMovement>(), nullptr);
    EXPECT_EQ(cube.transform().localPosition(), glm::vec3(0.0F, game::kCubeRestingY, game::scenes::kCubeZ[i]));
    EXPECT_EQ(landed[i].get(), &cube) << "the landing script watches the same cubes";
    // The drop part (a falling cube's body) and the rise part start off; the figure animates the
    // landing, the dust puffs, the rise part shoots up.
    EXPECT_FALSE(game::dropPartOf(cube)->activeSelf());
    EXPECT_NE(game::figureOf(cube)->getComponent<engine::Animator>(), nullptr);
    EXPECT_NE(game::dustOf(cube)->getComponent<engine::ParticleSystem>(), nullptr);
    EXPECT_FALSE(game::risePartOf(cube)->activeSelf());
    EXPECT_NE(game::risePartOf(cube)->getComponent<engine::Animator>(), nullptr);
  }

  const GameObject* slot = game::powerUpSlotOf(tile);
  EXPECT_FALSE(slot->activeSelf()) << "the wing shows on its laying only";
  ASSERT_EQ(slot->childCount(), 1u);
  EXPECT_EQ(slot->child(0)->name(), "Wing-Icon");
  EXPECT_EQ(slot->child(0)->tag(), "PickUp");
}

}  // namespace
