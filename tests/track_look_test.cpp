// How the track reads from the run camera: lane lines on every floor piece in every theme, gaps
// that show a dark trough instead of the sky, and obstacles that turn see-through once the
// runner has passed them (so none covers the runner), all without touching what the game reads.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "engine/transform.h"
#include "game/content/themes.h"
#include "game/player/jump_script.h"
#include "game/scenes/see_through.h"
#include "game/scenes/tile_kit.h"
#include "game/scenes/variant_tiles.h"
#include "game/track/object_pool.h"
#include "game/track/scenery.h"
#include "game/track/tile_anatomy.h"
#include "game/track/tile_components.h"
#include "game/track/tile_manager.h"
#include "game_test_support.h"

namespace {

using engine::GameObject;
using game::content::kFloorPitU;
using game::content::kFloorRepeat;
using game::content::kFloorSideU;
using game::content::kFloorTrackU;
using game::content::themes;

float luminance(glm::u8vec4 p) { return (0.2126F * p.r + 0.7152F * p.g + 0.0722F * p.b) / 255.0F; }

glm::u8vec4 texel(const engine::Texture& t, float u, float v) {
  auto wrap = [](float f) { return f - std::floor(f); };
  return t.pixel(static_cast<int>(wrap(u) * static_cast<float>(t.width())),
                 static_cast<int>(wrap(v) * static_cast<float>(t.height())));
}

// Where on the floor picture a point across the track (tile x) lands: the mapping the floor
// meshes must follow for the lane lines to lie on the lane boundaries.
float trackU(float x) { return kFloorTrackU * (x + game::scenes::kTileWidth * 0.5F) / game::scenes::kTileWidth; }

TEST(FloorPicture, LaneLinesAndGapsStandOutInEveryTheme) {
  for (const auto& theme : themes()) {
    SCOPED_TRACE(theme.name);
    const engine::Texture& t = *theme.floor;
    // Off the panel seams (a seam every quarter of the picture along v).
    const float v = 0.13F;
    for (float laneCentre : game::kLaneXs) {
      const float floor = luminance(texel(t, trackU(laneCentre), v));
      // The lines between the lanes, and the track's side bands, against the lane's own floor.
      for (float boundary : {-1.0F, 1.0F}) {
        EXPECT_GT(std::abs(luminance(texel(t, trackU(boundary), v)) - floor), 0.2F) << "line at x " << boundary;
      }
      const float pit = luminance(texel(t, kFloorPitU, v));
      const float side = luminance(texel(t, kFloorSideU, v));
      EXPECT_LT(pit, floor * 0.3F) << "a gap must read darker than the floor";
      EXPECT_LT(side, floor) << "a riser reads as the floor in shadow";
      EXPECT_GT(side, pit) << "and lighter than the gap below";
    }
  }
}

// The Game2 templates, in an app that has loaded the run scene (so the themes are applied).
class TrackLook : public ::testing::Test {
 protected:
  explicit TrackLook(std::uint64_t seed = 1) : game(seed) {}
  void start() {
    game.load("Game2");
    game.frames(1);
    tm = TileManager::Instance();
    ASSERT_NE(tm, nullptr);
    Platform_Movement::pSpeed = 0.0F;  // the tests place tiles themselves
  }
  GameObject& tmpl(int kind) {
    GameObject* t = game.app().findAsset("Tile_" + std::to_string(kind));
    EXPECT_NE(t, nullptr);
    return *t;
  }
  GameObject& lay(int kind, float z) {
    GameObject* tile = ObjectPoolManager::Spawn(static_cast<PoolType>(kind), {0.0F, 0.0F, z});
    EXPECT_NE(tile, nullptr);
    tile->setActive(true);
    return *tile;
  }
  // Puts `tile` at z and runs a frame with the track standing still (the run sets its speed
  // again every frame).
  void standAt(GameObject& tile, float z) {
    tile.transform().setPosition({0.0F, 0.0F, z});
    Platform_Movement::pSpeed = 0.0F;
    game.frames(1);
    ASSERT_FLOAT_EQ(tile.transform().position().z, z);
  }
  // Every floor piece of a tile: the root, and the children tagged "Box" that are not glows.
  static std::vector<const engine::MeshRenderer*> floorsOf(const GameObject& tile) {
    std::vector<const engine::MeshRenderer*> out{tile.getComponent<engine::MeshRenderer>()};
    for (const GameObject* c : tile.children()) {
      if (c->compareTag("Box") && !c->getComponent<PatternGlowScript>()) {
        out.push_back(c->getComponent<engine::MeshRenderer>());
      }
    }
    return out;
  }
  test::GameApp game;
  TileManager* tm = nullptr;
};

TEST_F(TrackLook, EveryFloorTopMapsTheTrackWidthSoLaneLinesLieOnTheLaneBoundaries) {
  start();
  int checked = 0;
  for (int kind = 0; kind < kPoolTypeCount; ++kind) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    const GameObject& tile = tmpl(kind);
    const glm::mat4 toTile = glm::inverse(tile.transform().worldMatrix());
    for (const engine::MeshRenderer* r : floorsOf(tile)) {
      ASSERT_NE(r, nullptr);
      ASSERT_NE(r->mesh, nullptr);
      const glm::mat4 m = toTile * r->gameObject().transform().worldMatrix();
      for (const engine::Vertex& vtx : r->mesh->vertices) {
        if (vtx.normal.y < 0.99F || vtx.uv.x > kFloorTrackU) continue;  // a floor's top face only
        const glm::vec3 p(m * glm::vec4(vtx.position, 1.0F));
        EXPECT_NEAR(vtx.uv.x, trackU(p.x), 1e-4F) << r->gameObject().name() << " at x " << p.x;
        // Along the track the picture follows the tile's own z, so pieces meet without a jump.
        EXPECT_NEAR(vtx.uv.y, p.z / kFloorRepeat, 0.05F) << r->gameObject().name() << " at z " << p.z;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0);
}

TEST_F(TrackLook, EveryTileDrawsADarkTroughUnderItsWholeLength) {
  start();
  for (int kind = 0; kind < kPoolTypeCount; ++kind) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    const GameObject& tile = tmpl(kind);
    const auto* r = tile.getComponent<engine::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    // The trough's faces: a bottom facing up and two walls facing in, across the whole tile.
    std::set<std::string> faces;
    for (const engine::Vertex& vtx : r->mesh->vertices) {
      if (std::abs(vtx.uv.x - kFloorPitU) > 1e-6F) continue;
      EXPECT_NEAR(std::abs(vtx.position.z), game::scenes::kTileLength * 0.5F, 1e-4F);
      if (vtx.normal.y > 0.99F) {
        EXPECT_NEAR(vtx.position.y, -game::scenes::kPitDepth, 1e-4F);
        faces.insert("bottom");
      } else if (std::abs(vtx.normal.x) > 0.99F) {
        // Facing in: the wall at x = -3 looks towards +x.
        EXPECT_LT(vtx.normal.x * vtx.position.x, 0.0F);
        EXPECT_NEAR(std::abs(vtx.position.x), game::scenes::kTileWidth * 0.5F, 1e-4F);
        faces.insert(vtx.position.x < 0.0F ? "left wall" : "right wall");
      } else {
        ADD_FAILURE() << "a trough face that faces neither up nor in";
      }
    }
    EXPECT_EQ(faces, (std::set<std::string>{"bottom", "left wall", "right wall"}));
  }
}

// The variant tiles' further floor pieces once drew untextured white: no lane lines, and a
// hole in them was hard to tell from the floor.
class ThemedFloors : public TrackLook, public ::testing::WithParamInterface<std::uint64_t> {
 protected:
  ThemedFloors() : TrackLook(GetParam()) {}
};

TEST_P(ThemedFloors, EveryFloorPieceOfALaidVariantTileDrawsTheRunsFloorPicture) {
  start();
  const auto& theme = themes()[static_cast<std::size_t>(tm->randTexture)];
  SCOPED_TRACE(theme.name);
  std::vector<GameObject*> laid;
  for (int kind = 1; kind < kPoolTypeCount; ++kind) laid.push_back(&lay(kind, 500.0F + 60.0F * kind));
  game.frames(1);  // start entries of the new copies
  int pieces = 0;
  for (GameObject* tile : laid) {
    const auto floors = floorsOf(*tile);
    for (std::size_t i = 1; i < floors.size(); ++i) {  // the track generator themes the root itself
      ASSERT_NE(floors[i]->sharedMaterial(), nullptr);
      EXPECT_EQ(floors[i]->sharedMaterial()->mainTexture, theme.floor) << floors[i]->gameObject().name();
      ++pieces;
    }
  }
  EXPECT_GT(pieces, 20);
}

// The seeds of the three themes (the theme is drawn when the run scene is created).
INSTANTIATE_TEST_SUITE_P(EachTheme, ThemedFloors, ::testing::Values(2U, 1U, 5U));

TEST_F(TrackLook, TheSeedsAboveCoverAllThreeThemes) {
  std::set<int> seen;
  for (std::uint64_t seed : {2U, 1U, 5U}) {
    test::GameApp g(seed);
    g.load("Game2");
    g.frames(1);
    ASSERT_NE(TileManager::Instance(), nullptr);
    seen.insert(TileManager::Instance()->randTexture);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

bool drawnSeeThrough(const GameObject& o) {
  const auto* r = o.getComponent<engine::MeshRenderer>();
  return r && r->sharedMaterial() && r->sharedMaterial()->shader == engine::Shader::Transparent;
}

TEST_F(TrackLook, ObstaclesInAnotherLaneTurnSeeThroughOnlyOnceWhollyBehindTheRunner) {
  start();
  // A plain tile whose cubes stand at tile z -18, -9, 0, 9, 18 (half a cube is 0.55).
  struct Case {
    float tileZ;
    std::vector<bool> seeThrough;  // per cube
  };
  const Case cases[] = {
      {100.0F, {false, false, false, false, false}},  // all ahead
      {17.5F, {false, false, false, false, false}},   // cube 0's far end at +0.05: still beside the runner
      {17.4F, {true, false, false, false, false}},    // its far end at -0.05: passed
      {0.0F, {true, true, false, false, false}},      // cube 2 stands at the runner: not yet
      {-30.0F, {true, true, true, true, true}},
      {100.0F, {false, false, false, false, false}},  // laid again ahead: opaque again
  };
  GameObject& tile = lay(0, 100.0F);
  // In the left lane, clear of the runner in the centre (a touch would blast the cube).
  for (int i = 0; i < game::kCubeCount; ++i) {
    GameObject* cube = game::cubeOf(tile, i);
    cube->setActive(true);
    const glm::vec3 p = cube->transform().localPosition();
    cube->transform().setLocalPosition({game::laneX(game::kLeftLane), p.y, p.z});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE("tile at z " + std::to_string(c.tileZ));
    standAt(tile, c.tileZ);
    for (int i = 0; i < game::kCubeCount; ++i) {
      GameObject* cube = game::cubeOf(tile, i);
      ASSERT_NE(cube, nullptr);
      EXPECT_EQ(drawnSeeThrough(*cube), c.seeThrough[static_cast<std::size_t>(i)]) << "cube " << i;
      // The look changes only: the cube's motion reads whether its body is drawn.
      EXPECT_TRUE(cube->getComponent<engine::MeshRenderer>()->enabled()) << "cube " << i;
    }
  }
  // The dropping cube's figure (switched on later) follows its cube too.
  standAt(tile, -30.0F);
  const GameObject* figure = game::figureOf(*game::cubeOf(tile, 0));
  ASSERT_NE(figure, nullptr);
  EXPECT_TRUE(drawnSeeThrough(*figure));
}

TEST_F(TrackLook, ACubeInTheRunnersLaneTurnsSeeThroughOnceTheRunnerReachesIt) {
  // The runner passes through it (a power mode, the blink) or jumps it; here it takes no harm,
  // so the cube is not blasted at the touch.
  std::string error;
  ASSERT_TRUE(game.app().setOverrides({{"JumpScript", "cannotDie", "1"}}, error)) << error;
  start();
  GameObject& tile = lay(0, 100.0F);
  GameObject* cube = game::cubeOf(tile, 2);  // tile z 0
  cube->setActive(true);
  struct Case {
    int lane;
    float tileZ;
    bool seeThrough;
  };
  const Case cases[] = {
      {game::kCentreLane, 1.2F, false},  // its near face 0.65 ahead of the runner: not reached
      {game::kCentreLane, 0.9F, true},   // 0.35 ahead: at the runner's front
      {game::kCentreLane, 0.0F, true},   // around the runner
      {game::kRightLane, 0.0F, false},   // beside the runner, in the next lane
      {game::kCentreLane, 40.0F, false},
  };
  for (const Case& c : cases) {
    const glm::vec3 p = cube->transform().localPosition();
    cube->transform().setLocalPosition({game::laneX(c.lane), p.y, p.z});
    standAt(tile, c.tileZ);
    EXPECT_EQ(drawnSeeThrough(*cube), c.seeThrough) << "cube in lane " << c.lane << ", tile at z " << c.tileZ;
  }
}

TEST_F(TrackLook, ALongWallBesideTheRunnerTurnsSeeThroughOnlyWhenItsFarEndHasPassed) {
  std::string error;
  ASSERT_TRUE(game.app().setOverrides({{"JumpScript", "cannotDie", "1"}}, error)) << error;
  start();
  // Kind 2 walls the left lane from tile z -6 to 18.
  GameObject& tile = lay(2, 100.0F);
  const GameObject* wall = nullptr;
  for (const GameObject* c : tile.children()) {
    if (c->compareTag("Hurdle_cube")) wall = c;
  }
  ASSERT_NE(wall, nullptr);
  struct Case {
    float tileZ;
    bool seeThrough;
  };
  for (const Case c : {Case{-10.0F, false}, Case{-17.9F, false}, Case{-18.1F, true}, Case{60.0F, false}}) {
    standAt(tile, c.tileZ);
    EXPECT_EQ(drawnSeeThrough(*wall), c.seeThrough) << "tile at z " << c.tileZ;
  }
  // A wall the runner is inside (a power mode carries it through walls) is see-through at once:
  // kind 4 walls the centre lane from tile z -6 to 18.
  GameObject& centre = lay(4, 100.0F);
  const GameObject* centreWall = nullptr;
  for (const GameObject* c : centre.children()) {
    if (c->compareTag("Hurdle_cube")) centreWall = c;
  }
  ASSERT_NE(centreWall, nullptr);
  standAt(centre, -10.0F);
  EXPECT_TRUE(drawnSeeThrough(*centreWall));
}

TEST_F(TrackLook, AnObstacleSwitchedOffWhilePassedComesBackOpaque) {
  start();
  GameObject& tile = lay(0, -30.0F);
  GameObject* cube = game::cubeOf(tile, 4);  // 48 behind the runner: untouched
  cube->setActive(true);
  standAt(tile, -30.0F);
  ASSERT_TRUE(drawnSeeThrough(*cube));
  // Handed back to its pool while behind, laid again far ahead: opaque from its first frame drawn.
  tile.setActive(false);
  tile.transform().setPosition({0.0F, 0.0F, 200.0F});
  tile.setActive(true);
  EXPECT_FALSE(drawnSeeThrough(*cube));
}

}  // namespace
