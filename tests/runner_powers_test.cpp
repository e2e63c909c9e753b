// Pick-ups and powers: yellow and blue coins, the meter's figures, the boost's 189 steps, the
// blink's length at two frame rates, and the wing flight.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/player/jump_script.h"
#include "game/player/power_ups.h"
#include "game/track/tile_components.h"
#include "game/track/tile_manager.h"
#include "game_test_support.h"

namespace {

using engine::GameObject;

// Tests coins, the power meter, the boost, the blink and the wing by handing made-up objects
// straight to the runner's onTriggerEnter, then stepping frames and reading flags, UI sizes and
// logged lines. A test calls start() first: it picks the frame rate that frames() uses from then
// on and fills js and tm, which are null before. Blue coins fill the meter, a full meter allows
// the boost, and both the boost and the wing end in a blink. The last test needs none of this and
// builds its own small scene.
class Powers : public ::testing::Test {
 protected:
  // The override goes in before the scene loads. With cannotDie set, the long unsteered runs below
  // are not cut short by a game over, and the ten frames let the runner settle on the start
  // platform.
  void start(double fps = 60.0) {
    fps_ = fps;
    std::string error;
    ASSERT_TRUE(game.app().setOverrides({{"JumpScript", "cannotDie", "1"}}, error));
    game.load("Game2");
    frames(10);
    js = JumpScript::Instance();
    tm = TileManager::Instance();
    ASSERT_TRUE(js && tm);
  }
  void frames(int n) { game.frames(n, fps_); }
  // A coin of the given colour touched by the character.
  void take(const char* hex) {
    GameObject& coin = game.app().createObject("Coin");
    coin.setTag("PickUp");
    // Yellow and blue coins share the same name, tag and shape here, so the material's colour is
    // what tells them apart.
    coin.addComponent<engine::MeshRenderer>(engine::Mesh::box()).material().color = TileManager::HexToColor(hex);
    auto& c = coin.addComponent<engine::SphereCollider>();
    js->onTriggerEnter(c);
    EXPECT_FALSE(coin.activeSelf()) << "a taken coin goes";
  }
  // Height of the meter's mask, which grows with blue coins and runs down during a boost.
  float mask() const { return tm->PowerUPMask->getComponent<engine::RectTransform>()->sizeDelta().y; }
  float signAlpha() const { return tm->PowerButton->getComponent<engine::Image>()->color.a; }
  // The meter grows over several frames after a coin, so each coin gets 40 frames, more than the
  // 34 it needs, before the next one or a check.
  void fillMeter(int coins) {
    for (int i = 0; i < coins; ++i) {
      take("1988B5FF");
      frames(40);  // 34 frame steps per coin
    }
  }
  test::GameApp game;
  JumpScript* js = nullptr;
  TileManager* tm = nullptr;
  double fps_ = 60.0;
};

TEST_F(Powers, YellowCoinsCountAndBlueCoinsFillTheMeter) {
  start();
  take("927B02FF");
  EXPECT_EQ(js->coin, 1);
  EXPECT_EQ(game.lines("OnYellowcoincollision").size(), 1u);
  // Four coins stop one short of a full meter, so the power must still be off. The fifth raises
  // the mask by 89.28 and turns it on.
  fillMeter(4);
  EXPECT_EQ(js->coin, 1) << "blue coins are not counted";
  EXPECT_NEAR(mask(), 461.68F, 1e-3F);
  EXPECT_NEAR(signAlpha(), 0.8F, 1e-5F);
  EXPECT_FALSE(js->ispowerUpBool);
  fillMeter(1);
  EXPECT_NEAR(mask(), 550.96F, 1e-3F);
  EXPECT_NEAR(signAlpha(), 0.8F, 1e-5F) << "the fifth coin adds no alpha";
  EXPECT_TRUE(js->ispowerUpBool);
  EXPECT_TRUE(game.app().find("PowerUpButton")) << "the boost button shows";
}

TEST_F(Powers, ADownSwipeBeforeTheMeterIsFullDoesNothing) {
  start();
  game.app().input().keyPressed(engine::Key::Down);
  // The key stays down for both frames, yet one refusal is logged: holding it counts as a single
  // swipe.
  frames(2);
  EXPECT_FALSE(js->PowerBoostBool);
  EXPECT_EQ(game.lines("\"name\":\"SwipeDown\",\"accepted\":false").size(), 1u);
}

TEST_F(Powers, TheBoostRunsFrom200DownIn189StepsThenBlinks) {
  // At this rate, counting frames in the loop below is the same as counting physics steps.
  start(50.0);  // one physics step a frame
  fillMeter(5);
  game.app().input().keyPressed(engine::Key::Down);
  frames(1);
  game.app().input().keyReleased(engine::Key::Down);
  EXPECT_TRUE(js->PowerBoostBool);
  EXPECT_EQ(game.lines("\"ev\":\"sound\",\"name\":\"PowerUp\"").size(), 1u);
  frames(1);
  ASSERT_TRUE(js->doubleTapBool);
  int steps = 0;  // steps that ran the speed down
  // The limit of 1000 turns a boost that does not end into a failed count instead of a hang.
  while (js->doubleTapBool && steps < 1000) {
    const float before = Platform_Movement::pSpeed;
    frames(1);
    // The frame that ends the boost also puts the speed back to 30. Checking the flag again after
    // the frame keeps that drop out of the count.
    if (Platform_Movement::pSpeed < before && js->doubleTapBool) ++steps;
  }
  EXPECT_EQ(steps, 189);
  EXPECT_NEAR(mask(), 69.96F, 0.01F);
  EXPECT_TRUE(js->BlinkBool) << "a blink follows the boost";
  EXPECT_EQ(Platform_Movement::pSpeed, 30.0F);
}

TEST_F(Powers, ABlueCoinDuringABoostCountsAsYellow) {
  start();
  // Sets the boost's flag directly, without filling the meter first. PowerUpBool staying false
  // shows that the coin did not go to the meter.
  js->doubleTapBool = true;
  take("1988B5FF");
  EXPECT_EQ(js->coin, 1);
  EXPECT_FALSE(js->PowerUpBool);
}

// A frame rate and the blink length expected at it, in seconds of game time.
struct BlinkCase {
  double fps;
  float seconds;
};

class BlinkLength : public Powers, public ::testing::WithParamInterface<BlinkCase> {};

TEST_P(BlinkLength, FollowsTheFrameRate) {
  const BlinkCase c = GetParam();
  start(c.fps);
  // Raising the flag is enough to start a blink, and the blink lowers it again when it ends.
  js->BlinkBool = true;
  int n = 0;
  while (js->BlinkBool && n < 10000) {
    frames(1);
    ++n;
  }
  // 36 cycles of 0.1 s make 3.6 s, and 18 of 0.133 s make 2.4 s. Both lie 0.1 s under the expected
  // figures, and the tolerance is far smaller than the gap between the two rates.
  EXPECT_NEAR(static_cast<double>(n) / c.fps, c.seconds, 0.25) << "at " << c.fps << " frames a second";
  EXPECT_TRUE(game.app().find("Player")->child(0)->activeSelf()) << "the body shows again";
}

// 0.6 s of frame durations in cycles of two 0.05 s waits: 36 cycles of 0.1 s at 60 frames a
// second; at 30 a wait spans two frames, so 18 cycles of 0.133 s.
void PrintTo(const BlinkCase& c, std::ostream* os) { *os << c.fps << " fps"; }
// Test names may not contain a dot, so the rate is turned into an integer first, giving "60fps"
// and "30fps".
INSTANTIATE_TEST_SUITE_P(Rates, BlinkLength, ::testing::Values(BlinkCase{60.0, 3.7F}, BlinkCase{30.0, 2.5F}),
                         [](const auto& tc) { return std::to_string(static_cast<int>(tc.param.fps)) + "fps"; });

TEST_F(Powers, TheWingLiftsToHeight2For13ThirdsSecondsThenBlinks) {
  start();
  // This icon has no tag and no renderer, so the wing must be recognised without them.
  GameObject& icon = game.app().createObject("Wing-Icon");
  auto& c = icon.addComponent<engine::SphereCollider>();
  // The flags claim the right lane, so the check below can show that the wing brings the runner
  // back to the centre.
  js->right = true;
  js->center = false;
  js->onTriggerEnter(c);
  EXPECT_TRUE(js->wingPowerBool);
  EXPECT_TRUE(js->center);
  EXPECT_FALSE(icon.activeSelf());
  EXPECT_EQ(js->transform().position().x, 0.0F);
  frames(1);
  EXPECT_NEAR(js->transform().position().y, 0.1F, 1e-4F) << "6 x the frame duration in the first frame";
  // At 0.1 a frame, 21 frames would reach 2.1. The exact comparison with 2.0 shows that the climb
  // is capped there.
  frames(20);
  EXPECT_EQ(js->transform().position().y, 2.0F);
  EXPECT_TRUE(js->rb->isKinematic());
  EXPECT_EQ(Platform_Movement::pSpeed, 200.0F);
  // Starts at 21 because the flight has already run for 1 + 20 frames. 13/3 s is 260 frames, and
  // the tolerance of 0.05 s allows three more or fewer.
  int n = 21;
  while (js->wingPowerBool && n < 1000) {
    frames(1);
    ++n;
  }
  EXPECT_NEAR(n / 60.0, 13.0 / 3.0, 0.05);
  EXPECT_FALSE(js->rb->isKinematic());
  frames(1);
  EXPECT_TRUE(js->BlinkBool);
  frames(60);
  EXPECT_EQ(Platform_Movement::pSpeed, 30.0F);
}

TEST_F(Powers, AWingIconReachedDuringABoostStaysInPlace) {
  start();
  js->doubleTapBool = true;
  GameObject& icon = game.app().createObject("Wing-Icon");
  icon.setTag("PickUp");  // as on the tiles: it meets the player on the pick-ups' layer
  // With the tag and a renderer the icon has everything a coin has here, apart from the name, so a
  // coin count of 0 means it was told apart.
  icon.addComponent<engine::MeshRenderer>(engine::Mesh::box());
  js->onTriggerEnter(icon.addComponent<engine::SphereCollider>());
  EXPECT_FALSE(js->wingPowerBool);
  EXPECT_TRUE(icon.activeSelf());
  EXPECT_EQ(js->coin, 0) << "the wing is not a coin";
  EXPECT_EQ(game.lines("OnYellowcoincollision").size(), 0u);
}

// The boost's pull takes the first coin within 40 units; the wing icon, though tagged as a
// pick-up and found first, stays where it is.
TEST(CoinPull, TakesCoinsOnlyAndLeavesTheWingInPlace) {
  test::GameApp game;
  engine::App& app = game.app();
  app.createObject("Player").setTag("Player");
  // Made before the coin and placed closer, at z = 10 against 20, so a pull that did not leave the
  // wing out would pick it.
  GameObject& wing = app.createObject("Wing-Icon");
  wing.setTag("PickUp");
  wing.transform().setPosition({0.0F, 1.2F, 10.0F});
  GameObject& coin = app.createObject("Coin");
  coin.setTag("PickUp");
  coin.transform().setPosition({2.0F, 1.0F, 20.0F});
  app.createObject("CoinMagnet").addComponent<coinLerpWingPowerUpScript>();
  game.frames(3);
  EXPECT_EQ(wing.transform().position(), glm::vec3(0.0F, 1.2F, 10.0F));
  // The coin starts about 20.12 from the origin and must be within 15.12 after three frames, while
  // the wing is compared exactly and may not move at all.
  EXPECT_LT(glm::length(coin.transform().position()), glm::length(glm::vec3(2.0F, 1.0F, 20.0F)) - 5.0F)
      << "pulled at 202 units a second";
}

}  // namespace
