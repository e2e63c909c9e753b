// The tile chain in the running run scene: laying at start, the 48-unit spacing, coin colours,
// the power-up slot, the hand-back 150 units behind and the counting of passing tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "game/player/jump_script.h"
#include "game/run_interface/save_me_script.h"
#include "game/scenes/run_trace.h"
#include "game/services/orvik_memory_handler.h"
#include "game/track/object_pool.h"
#include "game/track/tile_anatomy.h"
#include "game/track/tile_components.h"
#include "game/track/tile_manager.h"
#include "game_test_support.h"

namespace {

// Reads the number after the first "key": in the line. The 3 skips the two quotes and the colon,
// so for key z the text is read from four characters on; stod stops at the comma or brace behind
// the number. A missing key gives -1e9, a value no check here expects.
double numberAfter(const std::string& line, const std::string& key) {
  const auto at = line.find("\"" + key + "\":");
  return at == std::string::npos ? -1e9 : std::stod(line.substr(at + key.size() + 3));
}

// As numberAfter, but the 4 also skips the value's opening quote. The text ends at the next quote,
// so an escaped quote inside it would cut it short. A missing key gives an empty string.
std::string textAfter(const std::string& line, const std::string& key) {
  const auto at = line.find("\"" + key + "\":\"");
  if (at == std::string::npos) return "";
  const auto from = at + key.size() + 4;
  return line.substr(from, line.find('"', from) - from);
}

// A missing key reads the same as false.
bool flagAfter(const std::string& line, const std::string& key) {
  return line.find("\"" + key + "\":true") != std::string::npos;
}

// Holds the app and the run scene's tile manager. A test calls start() before it uses tm, which is
// null until then; anything that must shape the start tiles, such as saved tutorial flags, has to
// be set earlier still.
class Chain : public ::testing::Test {
 protected:
  void start(int levelChangeCount = 5) {
    std::string error;
    // The runner stands unsteered on the track; it must not end the run in a gap.
    ASSERT_TRUE(game.app().setOverrides(
        {{"TileManager", "levelChangeCount", std::to_string(levelChangeCount)}, {"JumpScript", "cannotDie", "1"}},
        error));
    game.load("Game2");
    game.frames(1);
    tm = TileManager::Instance();
    ASSERT_NE(tm, nullptr);
  }
  // Gathers the active tiles of all pools, rearmost first, so neighbours in the list are
  // neighbours on the track and front() is the tile furthest behind.
  std::vector<engine::GameObject*> activeTilesByZ() {
    std::vector<engine::GameObject*> tiles;
    for (const auto& [type, pool] : ObjectPoolManager::Instance().objectsPool) {
      for (const auto& t : pool->all()) {
        if (t && t->activeSelf()) tiles.push_back(t.get());
      }
    }
    std::sort(tiles.begin(), tiles.end(),
              [](auto* a, auto* b) { return a->transform().position().z < b->transform().position().z; });
    return tiles;
  }
  test::GameApp game;
  TileManager* tm = nullptr;
};

// With five start tiles the expected z values are 48, 96, 144, 192 and 240.
TEST_F(Chain, TheStartLaysLTilesEach48Ahead) {
  start(5);
  const auto tiles = game.lines("\"ev\":\"tile\"");
  ASSERT_EQ(tiles.size(), 5u);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    EXPECT_EQ(numberAfter(tiles[i], "z"), 48.0 * static_cast<double>(i + 1));
    EXPECT_EQ(numberAfter(tiles[i], "kind"), 0) << "stage -2 lays plain tiles";
  }
}

TEST_F(Chain, SpacingStaysExactly48WhileTheSpeedChanges) {
  start(5);
  // The speed lines hold 30 in every frame entry; the physics steps before it see ours.
  for (int i = 0; i < 1500; ++i) {
    // The speed cycles through 20, 50, 80 and so on up to 200, so tiles are laid and handed back
    // at changing step lengths. Any error in placing a new tile would show as a gap other than 48.
    Platform_Movement::pSpeed = 20.0F + static_cast<float>(i % 7) * 30.0F;
    game.frames(1);
  }
  const auto tiles = activeTilesByZ();
  ASSERT_GE(tiles.size(), 5u);
  for (std::size_t i = 1; i < tiles.size(); ++i) {
    EXPECT_NEAR(tiles[i]->transform().position().z - tiles[i - 1]->transform().position().z, 48.0F, 1e-3F);
  }
  EXPECT_GT(game.lines("\"ev\":\"tile\"").size(), 20u) << "the run laid tiles for passing ones";
}

TEST_F(Chain, EveryEighthLaidTileHasABlueCoinUnlessTheWingFlies) {
  start(5);
  // The five start tiles count as well: 5 + 10 makes 15, the next is the 16th, and 8 more make 24.
  // Tile 16 is due a blue coin but is laid while the wing is on, so it must stay yellow.
  JumpScript& js = *JumpScript::Instance();
  // Lay further tiles by hand: tiles 6 to 7 yellow, 8 blue, then the wing is on for tile 16.
  for (int i = 0; i < 10; ++i) tm->SpawnTile();
  js.wingPowerBool = true;
  tm->SpawnTile();  // the 16th
  js.wingPowerBool = false;
  for (int i = 0; i < 8; ++i) tm->SpawnTile();  // up to the 24th
  const auto tiles = game.lines("\"ev\":\"tile\"");
  ASSERT_EQ(tiles.size(), 24u);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const bool blue = (i + 1 == 8) || (i + 1 == 24);
    EXPECT_EQ(textAfter(tiles[i], "coin"), blue ? "blue" : "yellow") << "tile " << i + 1;
  }
  // The coin's material follows the trace: blue is 1988B5, yellow 927B02.
  engine::GameObject* coin = game::coinOf(*tm->currentTile);
  // The current tile is the one laid last, here the 24th, so its coin has to be blue.
  EXPECT_EQ(coin->getComponent<engine::MeshRenderer>()->material().color, TileManager::HexToColor("1988B5FF"));
}

TEST_F(Chain, ThePowerUpSlotShowsOnEveryThirtiethPlainTile) {
  start(95);  // 95 start tiles, all of stage -2: plain
  const auto tiles = game.lines("\"ev\":\"tile\"");
  ASSERT_EQ(tiles.size(), 95u);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    // Tiles 30, 60 and 90 are the ones that show it.
    EXPECT_EQ(flagAfter(tiles[i], "wing"), (i + 1) % 30 == 0) << "plain tile " << i + 1;
  }
}

TEST_F(Chain, ATileAt150BehindGoesBackToItsPool) {
  start(5);
  engine::GameObject* tile = activeTilesByZ().front();
  const auto waiting = ObjectPoolManager::Instance().GetPool(PoolType::Box_0)->available().size();
  // The standstill keeps the tile at -149.99 through the next frame; a backward step of as little
  // as 0.01 would already reach the limit.
  Platform_Movement::pSpeed = 0.0F;
  tile->transform().setPosition({0.0F, 0.0F, -149.99F});
  game.frames(1);
  EXPECT_TRUE(tile->activeSelf());
  tile->transform().setPosition({0.0F, 0.0F, -150.0F});
  game.frames(1);
  EXPECT_FALSE(tile->activeSelf());
  // The count was taken before the move, so the tile must be back among the free ones exactly
  // once.
  EXPECT_EQ(ObjectPoolManager::Instance().GetPool(PoolType::Box_0)->available().size(), waiting + 1);
}

TEST_F(Chain, ThreePassingTilesWrapLevelAndGrowN) {
  for (auto set : {&OrvikMemoryHandler::SetRightArrowTut, &OrvikMemoryHandler::SetLeftArrowTut,
                   &OrvikMemoryHandler::SetDownArrowTut}) {
    set("NO");  // stage -2 ends with the third start tile
  }
  // Three is both the number of start tiles and the count at which level wraps, so three passing
  // tiles make one full round.
  start(3);
  ASSERT_EQ(tm->stages, -1);
  ASSERT_EQ(tm->noOfTileGapPlane, 1);
  std::vector<int> levels;
  while (game.lines("\"ev\":\"tile\"").size() < 6) {
    const auto before = game.lines("\"ev\":\"tile\"").size();
    game.frames(1);
    // Level is read in the frame a new tile appears, which gives one value for each laid tile: 1,
    // 2, then 0 at the wrap, where the gap count goes from 1 to 2.
    if (game.lines("\"ev\":\"tile\"").size() != before) levels.push_back(tm->level);
  }
  EXPECT_EQ(levels, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(tm->noOfTileGapPlane, 2);
  EXPECT_EQ(tm->stages, -1);
}

TEST_F(Chain, AnOverRunOrASaveMeCountdownLaysNothing) {
  start(5);
  JumpScript& js = *JumpScript::Instance();
  js.isGameOver = true;
  const auto laid = game.lines("\"ev\":\"tile\"").size();
  const float z = activeTilesByZ().front()->transform().position().z;
  game.frames(600);
  EXPECT_EQ(game.lines("\"ev\":\"tile\"").size(), laid);
  // Compared exactly, since a track that stands still must not move by even a rounding error.
  EXPECT_EQ(activeTilesByZ().front()->transform().position().z, z) << "the track stands still";

  js.isGameOver = false;
  SaveMEScript::timer = 3.0F;  // a countdown: the track moves, tiles pass, none is laid
  game.frames(600);
  EXPECT_EQ(game.lines("\"ev\":\"tile\"").size(), laid);
  SaveMEScript::timer = 0.0F;
  // The same 600 frames now lay tiles, which shows that the flag and the countdown held them back,
  // not too short a wait.
  game.frames(600);
  EXPECT_GT(game.lines("\"ev\":\"tile\"").size(), laid);
}

TEST_F(Chain, TheTileCountStaysBoundedAndThePoolsNeverGrow) {
  start(5);
  // Counts every tile the pools own, active or waiting, so handing tiles out and back leaves the
  // sum alone and only a newly made tile changes it.
  auto poolSizes = [] {
    std::size_t n = 0;
    for (const auto& [type, pool] : ObjectPoolManager::Instance().objectsPool) n += pool->all().size();
    return n;
  };
  const std::size_t made = poolSizes();
  // The bounds start beyond any real count, so the first sample replaces both.
  int lo = 1000;
  int hi = 0;
  for (int i = 0; i < 20000; ++i) {
    game.frames(1);
    // The first 300 frames are left out because the track starts with just five tiles and has yet
    // to fill up.
    if (i > 300) {
      lo = std::min(lo, RunTrace::activeTiles());
      hi = std::max(hi, RunTrace::activeTiles());
    }
  }
  EXPECT_GE(lo, 7);
  EXPECT_LE(hi, 9);
  EXPECT_EQ(poolSizes(), made);
  EXPECT_GE(tm->stages, 2) << "5.5 minutes of running reach stage 2 and beyond";
}

// The first two cases differ in alpha alone and must give the same colour with alpha 1. 0x92 is
// 146, so red comes out as 146 / 255, about 0.573. The last case covers leading spaces and
// lower-case digits.
TEST(HexToColor, ReadsRedGreenBlueAndIgnoresAlpha) {
  struct Case {
    const char* hex;
    int r, g, b;
  };
  for (const Case c : {Case{"927B02FF", 0x92, 0x7B, 0x02}, Case{"927B0200", 0x92, 0x7B, 0x02},
                       Case{"1988B5FF", 0x19, 0x88, 0xB5}, Case{"  ffffff80", 255, 255, 255}}) {
    const engine::Color col = TileManager::HexToColor(c.hex);
    EXPECT_FLOAT_EQ(col.r, static_cast<float>(c.r) / 255.0F) << c.hex;
    EXPECT_FLOAT_EQ(col.g, static_cast<float>(c.g) / 255.0F) << c.hex;
    EXPECT_FLOAT_EQ(col.b, static_cast<float>(c.b) / 255.0F) << c.hex;
    EXPECT_EQ(col.a, 1.0F) << c.hex;
  }
}

// One random index picks the sky, the fog colour and the tile texture together, so all three are
// checked against the same theme. Each seed gets a fresh app, which is gone before the next one
// starts.
TEST(Themes, EachRunPicksOneOfThreeAndAppliesSkyAndFog) {
  std::set<int> seen;
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    test::GameApp game(seed);
    game.load("Game2");
    game.frames(1);
    const TileManager* tm = TileManager::Instance();
    ASSERT_NE(tm, nullptr);
    seen.insert(tm->randTexture);
    const auto theme = static_cast<std::size_t>(tm->randTexture);
    const engine::RenderSettings& look = engine::RenderWorld::of(engine::App::current()).settings();
    EXPECT_EQ(look.skybox, tm->skyMaterial[theme]);
    EXPECT_EQ(look.fogColor, TileManager::HexToColor(tm->FogColor[theme]));
    const engine::GameObject* tile = tm->currentTile.get();
    EXPECT_EQ(tile->getComponent<engine::MeshRenderer>()->sharedMaterial()->mainTexture, tm->texture[theme]);
  }
  // The exact set proves two things: every theme turns up within the 30 seeds, and no index falls
  // outside 0 to 2.
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

}  // namespace

namespace {

// A pooled tile is used again, so a block switched off during one use must be on again at the
// next. Kind 0, the plain tile, is skipped, and z 900 keeps the spawned tile far from the laid
// ones.
TEST_F(Chain, AVariantTileComesBackWithTheBlocksABlastTookAway) {
  start(5);
  // The first variant kind that has a fixed block.
  for (int kind = 1; kind < kPoolTypeCount; ++kind) {
    ObjectPool* pool = ObjectPoolManager::Instance().GetPool(static_cast<PoolType>(kind));
    engine::GameObject* tile = pool->Spawn({0, 0, 900}, glm::quat(1, 0, 0, 0));
    engine::GameObject* block = nullptr;
    for (engine::GameObject* part : tile->children()) {
      if (part->compareTag("Hurdle_cube")) block = part;
    }
    if (!block) {
      // Hand the tile back before trying the next kind, so that no stray tile stays active.
      pool->Destroy(tile);
      continue;
    }
    block->setActive(false);  // as a blast leaves it
    pool->Destroy(tile);
    // The pool must return the very same tile, or the block pointer would say nothing about the
    // tile just spawned.
    EXPECT_EQ(pool->Spawn({0, 0, 900}, glm::quat(1, 0, 0, 0)), tile);
    EXPECT_TRUE(block->activeSelf()) << "kind " << kind;
    return;
  }
  // Without this the test would pass without having checked a single block.
  FAIL() << "no variant tile has a block";
}

}  // namespace
