// Obstacle placement on plain tiles: the lane rules, the looks per stage, showing and hiding,
// and the starting height and body mode that follow from the look.
#include <gtest/gtest.h>

#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "game/track/object_pool.h"
#include "game/track/tile_anatomy.h"
#include "game/track/tile_manager.h"
#include "game_test_support.h"

namespace {

using engine::GameObject;

// Drives the track generator by hand on a pooled plain tile and reads back what it did to the five
// cubes. The tests set the shared generator's stage, make a spawned tile its current one and call
// SpwanCubes, then check lanes, looks, height and body mode. The order matters: the stage must
// have begun and the current tile must be set before the furnishing call. One test instead reads
// the first tile from the log of a newly loaded game for each seed.
class Placement : public ::testing::Test {
 protected:
  void SetUp() override {
    game.load("Game2");
    game.frames(1);
    tm = TileManager::Instance();
    ASSERT_NE(tm, nullptr);
  }
  // A fresh plain tile furnished in `stage`; when `begun`, the stage has had its first variant
  // (the cubes show).
  GameObject& furnish(int stage, bool begun) {
    if (begun != tm->newStageStarted()) {
      // Stage 0 lays plain tiles up to n, then a variant, which marks the stage begun.
      const int keep = tm->stages;
      // LoadStages acts on the stage it finds, so the caller's stage is put aside here and put
      // back once the start is marked.
      tm->stages = 0;
      tm->noOfTileGapPlane = tm->tileIncrement() + 1;
      for (int guard = 0; guard < 3 && !tm->newStageStarted(); ++guard) tm->LoadStages();
      tm->stages = keep;
    }
    tm->stages = stage;
    GameObject* tile = ObjectPoolManager::Spawn(PoolType::Box_0, {0, 0, 500});
    tm->currentTile = tile;
    // Works on currentTile under the stage set above, so both are assigned first. The tile stays
    // out of the pool until the caller destroys it.
    tm->SpwanCubes();
    return *tile;
  }
  static GameObject& cube(GameObject& tile, int i) { return *game::cubeOf(tile, i); }
  static float x(GameObject& o) { return o.transform().position().x; }
  // Lanes are centred on x -2, 0 and 2, so the cuts at -1 and 1 lie midway: x -2 gives 0, x 0
  // gives 1, x 2 gives 2.
  static int lane(GameObject& o) { return x(o) < -1 ? 0 : (x(o) > 1 ? 2 : 1); }
  // Exactly one of the cube's own body, its drop part and its rise part may show. Every other
  // combination gives "mixed", which matches no expected look and so fails the test.
  static std::string look(GameObject& c) {
    const bool renderer = c.getComponent<engine::MeshRenderer>()->enabled();
    const bool drop = game::dropPartOf(c)->activeSelf();
    const bool rise = game::risePartOf(c)->activeSelf();
    if (renderer && !drop && !rise) return "plain";
    if (!renderer && !drop && rise) return "rise";
    if (!renderer && drop && !rise) return "fall";
    return "mixed";
  }
  test::GameApp game;
  TileManager* tm = nullptr;
};

TEST_F(Placement, LaneRulesHoldOverManyTiles) {
  // -1 means no earlier tile is known, so the first pass skips the comparison with the tile
  // before.
  int previousCube5 = -1;
  int cube4Right = 0;
  for (int i = 0; i < 600; ++i) {
    GameObject& t = furnish(0, true);
    EXPECT_NE(x(cube(t, 1)), -2.0F) << "the second cube never stands in the left lane";
    if (x(cube(t, 1)) == 2.0F) ++cube4Right;
    EXPECT_NE(lane(cube(t, 3)), lane(*game::coinOf(t))) << "the fourth cube keeps off the coin's lane";
    if (previousCube5 >= 0) {
      EXPECT_NE(lane(cube(t, 0)), previousCube5) << "the first cube avoids the lane of the last tile's third";
    }
    // Read before the tile goes back to its pool, where a later spawn may furnish it anew.
    previousCube5 = lane(cube(t, 2));
    ObjectPoolManager::Destroy(PoolType::Box_0, &t);
  }
  // 600 tiles at 2/3 give 400 expected. The standard deviation is about 11.5, so a margin of 60
  // leaves room for chance yet would catch an even split, near 300.
  EXPECT_NEAR(cube4Right, 400, 60) << "x = +2 with chance 2/3";
}

TEST_F(Placement, TheFirstPlainTileOfARunKeepsItsFirstCubeOutOfLaneZero) {
  // The lane memory starts at 0, so the first tile's first cube is never in the left lane.
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    test::GameApp fresh(seed);
    fresh.load("Game2");
    fresh.frames(1);
    const auto first = fresh.lines("\"ev\":\"tile\"").front();
    // The pattern includes the opening of the cube list, so only the first cube's x can match; a
    // later cube at -2 is allowed.
    EXPECT_EQ(first.find("\"cubes\":[{\"x\":-2"), std::string::npos) << first;
  }
}

struct LookCase {
  const char* name;
  int stage;
  int marker;  // -1: leave; 0/1: changeTileBool before furnishing (via the stage rule); 1-3 changeTileIncr
  const char* look;
  float y;
  bool kinematic;
};

class Looks : public Placement, public ::testing::WithParamInterface<LookCase> {};

// The warm tile also gets the stage begun, without which the cubes would stay hidden and the last
// check would fail.
TEST_P(Looks, FollowTheStageAndSetHeightAndBody) {
  const LookCase& c = GetParam();
  // Put every cube body in the dynamic mode first, so "made kinematic" shows.
  GameObject& warm = furnish(0, true);
  for (int i = 0; i < 5; ++i) cube(warm, i).getComponent<engine::Rigidbody>()->setIsKinematic(false);
  ObjectPoolManager::Destroy(PoolType::Box_0, &warm);
  tm->stages = c.stage;
  tm->noOfTileGapPlane = tm->tileIncrement() + 1;
  if (c.stage >= 9) {
    // Repeats LoadStages until the wanted draw comes up. The guard bounds the loop, so a draw that
    // never comes fails the assertion below instead of hanging.
    for (int guard = 0; guard < 100 && tm->changeTileIncrement() != c.marker; ++guard) tm->LoadStages();
    ASSERT_EQ(tm->changeTileIncrement(), c.marker);
  } else if (c.marker >= 0) {
    for (int guard = 0; guard < 10 && tm->changeTile() != (c.marker == 1); ++guard) tm->LoadStages();
    ASSERT_EQ(tm->changeTile(), c.marker == 1);
  }
  // Taken after the LoadStages calls, so it is the stage in force once the marker is reached.
  const int stage = tm->stages;
  GameObject* tile = ObjectPoolManager::Spawn(PoolType::Box_0, {0, 0, 500});
  // The pool may hand out a different copy from the warm one, so this tile's bodies are made
  // dynamic too. A kinematic result must then come from SpwanCubes.
  for (int i = 0; i < 5; ++i) cube(*tile, i).getComponent<engine::Rigidbody>()->setIsKinematic(false);
  tm->currentTile = tile;
  tm->stages = stage;
  tm->SpwanCubes();
  for (int i = 0; i < 5; ++i) {
    GameObject& cb = cube(*tile, i);
    EXPECT_EQ(look(cb), c.look) << "cube " << i;
    EXPECT_FLOAT_EQ(cb.transform().position().y, c.y) << "cube " << i;
    EXPECT_EQ(cb.getComponent<engine::Rigidbody>()->isKinematic(), c.kinematic) << "cube " << i;
    EXPECT_TRUE(cb.activeSelf());
  }
}

// GoogleTest finds this by argument type and prints the case name in failure messages instead of
// the struct's raw bytes.
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Cases, Looks,
                         ::testing::Values(LookCase{"Stage0Plain", 0, -1, "plain", 0.28F, true},
                                           LookCase{"Stage2MoveUp", 2, -1, "rise", 0.28F, false},
                                           LookCase{"Stage3FallingHangs", 3, -1, "fall", 8.0F, true},
                                           LookCase{"Stage4MarkedPlain", 4, 1, "plain", 0.28F, true},
                                           LookCase{"Stage4UnmarkedMoveUp", 4, 0, "rise", 0.28F, false},
                                           LookCase{"Stage6MarkedFalling", 6, 1, "fall", 8.0F, true},
                                           LookCase{"Stage7MarkedMoveUp", 7, 1, "rise", 0.28F, false},
                                           LookCase{"Stage10DrawTwoMoveUp", 10, 2, "rise", 0.28F, false},
                                           LookCase{"Stage9DrawThreeFalling", 9, 3, "fall", 8.0F, true}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Placement, BeforeAStageBeginsTheCubesHideAndRestKinematic) {
  // The stage is marked begun here, so it is the negative stage number that keeps the cubes
  // hidden.
  for (int stage : {-2, -1}) {
    GameObject& t = furnish(stage, true);
    for (int i = 0; i < 5; ++i) {
      EXPECT_FALSE(cube(t, i).activeSelf()) << "stage " << stage;
      EXPECT_FLOAT_EQ(cube(t, i).transform().position().y, 0.28F);
      EXPECT_TRUE(cube(t, i).getComponent<engine::Rigidbody>()->isKinematic());
    }
    EXPECT_TRUE(game::coinOf(t)->activeSelf()) << "the coin shows on every tile";
  }
}

}  // namespace
