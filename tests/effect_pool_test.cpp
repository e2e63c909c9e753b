// The runner's coin bursts come from a pool: a burst that is over is shown again for the next
// coin, and coins taken together each get a burst of their own, playing from its start.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "game/player/jump_script.h"
#include "game/track/tile_manager.h"
#include "game_test_support.h"

namespace {

class EffectPool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(game.app().setOverrides({{"JumpScript", "cannotDie", "1"}}, error));
    game.load("Game2");
    game.frames(10);
    js = JumpScript::Instance();
    ASSERT_TRUE(js);
  }
  void takeYellowCoin() {
    engine::GameObject& coin = game.app().createObject("Coin");
    coin.setTag("PickUp");
    coin.addComponent<engine::MeshRenderer>(engine::Mesh::box()).material().color = TileManager::HexToColor("927B02FF");
    js->onTriggerEnter(coin.addComponent<engine::SphereCollider>());
  }
  // The yellow bursts on show now.
  std::vector<engine::ParticleSystem*> bursts() {
    std::vector<engine::ParticleSystem*> all;
    std::vector<engine::ParticleSystem*> out;
    game.app().findObjectsOfType(all);
    for (engine::ParticleSystem* p : all) {
      if (p->gameObject().name().find("YellowCoinFx") != std::string::npos) out.push_back(p);
    }
    return out;
  }
  test::GameApp game;
  JumpScript* js = nullptr;
};

TEST_F(EffectPool, FinishedBurstsAreShownAgainAndCoinsTakenTogetherGetOneEach) {
  // The run goes on around the test (its own coins burst too), so the figure is how many
  // different burst objects ever showed: a copy per coin would make one for each.
  std::vector<engine::Handle> seen;
  auto note = [&] {
    for (engine::ParticleSystem* b : bursts()) {
      if (std::find(seen.begin(), seen.end(), b->gameObject().handle()) == seen.end())
        seen.push_back(b->gameObject().handle());
    }
  };
  for (int coin = 0; coin < 20; ++coin) {
    takeYellowCoin();
    for (int f = 0; f < 60; ++f) {
      game.frames(1);
      note();
    }
  }
  EXPECT_LE(seen.size(), 4U) << "20 coins one after another";

  const std::size_t before = bursts().size();
  takeYellowCoin();
  takeYellowCoin();
  game.frames(1);
  const auto together = bursts();
  EXPECT_GE(together.size(), before + 2) << "two coins at once: two bursts";
  int playing = 0;
  for (const auto* b : together) playing += b->particleCount() > 0 ? 1 : 0;
  EXPECT_GE(playing, 2) << "each plays from its start";
}

}  // namespace
