// Tiles laid again from their pools come back whole: a power-up slot shown again shows the wing
// pick-up (and the trace says so), and every coin stands at its tile's place for it, wherever
// the boost's pull or anything else left it in an earlier use.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "engine/json_writer.h"
#include "game/player/jump_script.h"
#include "game/track/object_pool.h"
#include "game/track/tile_anatomy.h"
#include "game/track/tile_manager.h"
#include "game_test_support.h"

namespace {

using engine::GameObject;

class Reuse : public ::testing::Test {
 protected:
  void start(bool tutorialDone) {
    if (tutorialDone) {
      for (const char* key : {"RightArrowTut", "LeftArrowTut", "DownArrowTut"}) game.store().setText(key, "NO");
    }
    std::string error;
    ASSERT_TRUE(game.app().setOverrides({{"JumpScript", "cannotDie", "1"}}, error)) << error;
    game.load("Game2");
    game.frames(1);
    tm = TileManager::Instance();
    ASSERT_NE(tm, nullptr);
  }
  template <class Fn>
  void forEachCopy(Fn&& fn) {
    for (const auto& [type, pool] : ObjectPoolManager::Instance().objectsPool) {
      for (const auto& ref : pool->all()) {
        if (GameObject* tile = ref.get()) fn(type, *tile);
      }
    }
  }
  test::GameApp game;
  TileManager* tm = nullptr;
};

// Every wing of the plain tiles has been taken (taking one switches the icon off); the next slot
// the track shows must show the pick-up, and its tile event says so.
TEST_F(Reuse, APowerUpSlotShownAgainShowsTheWing) {
  start(false);
  forEachCopy([](PoolType type, GameObject& tile) {
    if (type == PoolType::Box_0) game::wingIconOf(*game::powerUpSlotOf(tile))->setActive(false);
  });
  GameObject* shown = nullptr;
  for (int f = 0; f < 20000 && !shown; ++f) {
    game.frames(1);
    GameObject* tile = tm->currentTile.get();
    if (tm->kindOfLastTile() == 0 && tile && game::powerUpSlotOf(*tile)->activeSelf()) shown = tile;
  }
  ASSERT_NE(shown, nullptr) << "a 30th plain tile was laid";
  EXPECT_TRUE(game::wingIconOf(*game::powerUpSlotOf(*shown))->activeSelf()) << "the pick-up is there";
  const auto events = game.lines("\"ev\":\"tile\"");
  ASSERT_FALSE(events.empty());
  EXPECT_NE(events.back().find("\"wing\":true"), std::string::npos) << events.back();
  // A slot not shown says so too.
  std::size_t shownCount = 0;
  for (const std::string& e : events) shownCount += e.find("\"wing\":true") != std::string::npos ? 1 : 0;
  EXPECT_EQ(shownCount, 1u);
}

// Pulls the number after `"key":[` at position `index` of the array.
float arrayItem(const std::string& line, const std::string& key, int index) {
  std::size_t at = line.find("\"" + key + "\":[");
  EXPECT_NE(at, std::string::npos) << line;
  at = line.find('[', at) + 1;
  for (int i = 0; i < index; ++i) at = line.find(',', at) + 1;
  return std::stof(line.substr(at));
}
float number(const std::string& line, const std::string& key) {
  const std::size_t at = line.find("\"" + key + "\":");
  EXPECT_NE(at, std::string::npos) << line;
  return std::stof(line.substr(at + key.size() + 3));
}

struct CoinCase {
  const char* name;
  bool tutorialDone;  // done: variant tiles from the first tiles on; not: plain tiles first
};

class CoinsGoHome : public Reuse, public ::testing::WithParamInterface<CoinCase> {};

// Every copy's coin is moved away, as the pull moves it; each tile laid after that has its coin
// at its template's height and depth (a plain tile's lane is the placement's).
TEST_P(CoinsGoHome, EveryLaidTileHasItsCoinAtItsPlace) {
  start(GetParam().tutorialDone);
  forEachCopy([](PoolType, GameObject& tile) {
    game::coinOf(tile)->transform().setPosition(tile.transform().position() + glm::vec3(0.7F, 3.0F, -11.0F));
  });
  const std::size_t before = game.lines("\"ev\":\"tile\"").size();
  game.frames(4000);
  const auto events = game.lines("\"ev\":\"tile\"");
  ASSERT_GT(events.size(), before + 20);
  int variants = 0;
  for (std::size_t i = before; i < events.size(); ++i) {
    const std::string& e = events[i];
    const int kind = static_cast<int>(number(e, "kind"));
    variants += kind != 0 ? 1 : 0;
    const GameObject* tmpl = ObjectPoolManager::Instance().GetPool(static_cast<PoolType>(kind))->templateObject();
    const glm::vec3 home = game::coinOf(*tmpl)->transform().localPosition();
    SCOPED_TRACE(e);
    EXPECT_NEAR(arrayItem(e, "coinPos", 1), home.y, 1e-4F);
    EXPECT_NEAR(arrayItem(e, "coinPos", 2) - number(e, "z"), home.z, 1e-3F);
    const float x = arrayItem(e, "coinPos", 0);
    if (kind == 0) {
      EXPECT_NEAR(x, -2.0F + 2.0F * number(e, "coinLane"), 1e-4F);
    } else {
      EXPECT_NEAR(x, home.x, 1e-4F);
    }
  }
  EXPECT_GT(variants, 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, CoinsGoHome,
                         ::testing::Values(CoinCase{"NewPlayer", false}, CoinCase{"TutorialDone", true}),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
