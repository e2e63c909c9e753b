// The glow surfaces of the variant tiles: one over every gap in a lane and nowhere else, level
// with the lower floor beside it; a tile laid while the glow pulses (a boost running down) is
// solid like the others; and a blink carries the runner across a gap instead of dropping it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "game/player/jump_script.h"
#include "game/scenes/tile_kit.h"
#include "game/scenes/variant_tiles.h"
#include "game/track/object_pool.h"
#include "game/track/scenery.h"
#include "game/track/tile_anatomy.h"
#include "game/track/tile_components.h"
#include "game_test_support.h"

namespace {

using engine::GameObject;
using game::kLaneXs;
using game::scenes::VariantPiece;

// The highest floor top of the layout straight above (x, z), worked out here from the boxes.
std::optional<float> floorAt(int kind, float x, float z) {
  const game::scenes::VariantLayout& layout = game::scenes::variantLayout(kind);
  std::optional<float> best;
  auto consider = [&](const VariantPiece& p) {
    if (p.kind != VariantPiece::Kind::Floor || std::abs(x - p.centre.x) > p.size.x * 0.5F) return;
    const float a = p.pitchDegrees * 3.14159265F / 180.0F;
    const float along = (z - p.centre.z + p.size.y * 0.5F * std::sin(a)) / std::cos(a);
    if (std::abs(along) > p.size.z * 0.5F) return;
    const float top = p.centre.y + p.size.y * 0.5F * std::cos(a) + along * std::sin(a);
    if (!best || top > *best) best = top;
  };
  consider(layout.root);
  for (const VariantPiece& p : layout.pieces) consider(p);
  return best;
}

const VariantPiece* glowAt(int kind, float x, float z) {
  for (const VariantPiece& g : game::scenes::variantGlows(kind)) {
    if (std::abs(x - g.centre.x) <= g.size.x * 0.5F && std::abs(z - g.centre.z) <= g.size.z * 0.5F) return &g;
  }
  return nullptr;
}

// Along every lane's centre line, each point has a floor or a glow under it, never both.
TEST(GlowLayouts, BridgeEveryGapInALaneAndNothingElse) {
  int bridged = 0;
  for (int kind = 1; kind <= game::scenes::kVariantCount; ++kind) {
    SCOPED_TRACE(std::string("kind ") + std::to_string(kind) + " " + game::scenes::variantLayout(kind).name);
    for (const float x : kLaneXs) {
      for (float z = -23.95F; z < 24.0F; z += 0.1F) {
        const auto floor = floorAt(kind, x, z);
        const VariantPiece* glow = glowAt(kind, x, z);
        EXPECT_NE(floor.has_value(), glow != nullptr) << "x=" << x << " z=" << z;
        if (!glow) continue;
        ++bridged;
        // Level with the lower of the floors on either side of its gap.
        const float z0 = glow->centre.z - glow->size.z * 0.5F;
        const float z1 = glow->centre.z + glow->size.z * 0.5F;
        const float top = glow->centre.y + glow->size.y * 0.5F;
        EXPECT_NEAR(top,
                    std::min(floorAt(kind, x, z0 - 0.05F).value_or(0.0F), floorAt(kind, x, z1 + 0.05F).value_or(0.0F)),
                    1e-4F);
        EXPECT_NEAR(glow->size.x, 2.0F, 1e-5F) << "as wide as a lane";
      }
    }
  }
  EXPECT_GT(bridged, 0);
}

class GlowOnTheTrack : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(game.app().setOverrides({{"JumpScript", "cannotDie", "1"}}, error)) << error;
    game.load("Game2");
    game.frames(10);
    js = JumpScript::Instance();
    ASSERT_NE(js, nullptr);
  }
  // The glow surfaces of a tile, in child order.
  static std::vector<GameObject*> glowsOf(GameObject& tile) {
    std::vector<GameObject*> out;
    for (GameObject* c : tile.children()) {
      if (c->getComponent<PatternGlowScript>()) out.push_back(c);
    }
    return out;
  }
  test::GameApp game;
  JumpScript* js = nullptr;
};

struct LaidCase {
  const char* name;
  float speed;
  bool JumpScript::*state;  // null: none
  bool solid;
};

class GlowLaid : public GlowOnTheTrack, public ::testing::WithParamInterface<LaidCase> {};

// Laid while the glow pulses, a surface is left alone by the pulse: it starts as the power modes
// have it now, whatever its tile's last use left.
TEST_P(GlowLaid, StartsAsThePowerModesHaveIt) {
  const LaidCase& c = GetParam();
  // The tile's last use ended with its glows solid.
  GameObject* tile = ObjectPoolManager::Spawn(PoolType::Box_1, {0.0F, 0.0F, 300.0F});
  ASSERT_NE(tile, nullptr);
  for (GameObject* g : glowsOf(*tile)) g->getComponent<engine::BoxCollider>()->setEnabled(!c.solid);
  ObjectPoolManager::Destroy(PoolType::Box_1, tile);
  Platform_Movement::pSpeed = c.speed;
  if (c.state) js->*(c.state) = true;
  tile = ObjectPoolManager::Spawn(PoolType::Box_1, {0.0F, 0.0F, 300.0F});
  const std::vector<GameObject*> glows = glowsOf(*tile);
  ASSERT_EQ(glows.size(), 3u) << "a gap in each lane";
  game.frames(1);
  for (GameObject* g : glows) {
    EXPECT_EQ(g->getComponent<engine::BoxCollider>()->enabled(), c.solid) << g->name();
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GlowLaid,
                         ::testing::Values(LaidCase{"BoostRunningDownInThePulse", 60.0F, &JumpScript::doubleTapBool,
                                                    true},
                                           LaidCase{"BlinkInThePulse", 60.0F, &JumpScript::BlinkBool, true},
                                           LaidCase{"NormalRunning", 30.0F, nullptr, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// The runner blinks (after a boost, a wing flight or a continue) as a gap across all lanes comes:
// the glow holds it at its standing height, unseen, where it fell in before.
TEST_F(GlowOnTheTrack, ABlinkCarriesTheRunnerAcrossAGap) {
  // Only the test's tile under the runner: the rest of the track goes far away.
  for (GameObject* r : game.app().sceneRoots()) {
    if (r->compareTag("Box")) r->transform().setPosition({0.0F, 0.0F, 5000.0F});
  }
  for (const auto& [type, pool] : ObjectPoolManager::Instance().objectsPool) {
    for (const auto& ref : pool->all()) {
      if (GameObject* t = ref.get(); t && t->activeSelf()) t->transform().setPosition({0.0F, 0.0F, 5000.0F});
    }
  }
  // Kind 1: floor to z -6 of the tile, then a gap to 8 in every lane. The gap reaches the runner
  // a quarter of a second on and takes half a second to pass.
  GameObject* tile = ObjectPoolManager::Spawn(PoolType::Box_1, {0.0F, 0.0F, 12.0F});
  ASSERT_NE(tile, nullptr);
  js->BlinkBool = true;
  float lowest = 10.0F;
  bool glowShown = false;
  for (int f = 0; f < 60; ++f) {
    game.frames(1);
    lowest = std::min(lowest, js->transform().position().y);
    for (GameObject* g : glowsOf(*tile)) glowShown = glowShown || g->getComponent<engine::MeshRenderer>()->enabled();
    ASSERT_TRUE(js->BlinkBool) << "the blink lasts the crossing";
  }
  EXPECT_GT(tile->transform().position().z, -20.0F) << "the gap has passed, the tile's end has not";
  EXPECT_NEAR(lowest, 0.6F, 0.05F) << "held at the standing height";
  EXPECT_FALSE(glowShown) << "solid but unseen while blinking";
  EXPECT_FALSE(js->isGameOver);
}

}  // namespace
