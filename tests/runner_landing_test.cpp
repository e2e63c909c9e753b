// The runner between moves, in the run scene: a landing is a touch of the floor from above (one
// jump per press, also at a tile seam), the body settles on the lane its flags name, a hop
// bounced back off a raised lane names the lane it is in, a move swiped just before a landing
// is made at the landing, and the on-screen boost button asks as a down swipe does.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/rigidbody.h"
#include "engine/ui/rect_transform.h"
#include "game/player/jump_script.h"
#include "game/player/power_ups.h"
#include "game/services/orvik_memory_handler.h"
#include "game/track/object_pool.h"
#include "game/track/tile_anatomy.h"
#include "game/track/tile_components.h"
#include "game/track/tile_manager.h"
#include "game_test_support.h"

namespace {

using engine::GameObject;

// The run scene on seed 7, with the helpers the cases share. The app is made by start(): one
// app lives at a time, so a case can measure on one run before it starts its own.
struct RunnerGame {
  void start(const std::vector<engine::FieldOverride>& overrides = {}) {
    app_ = std::make_unique<test::GameApp>(7);
    std::string error;
    std::vector<engine::FieldOverride> all = overrides;
    all.push_back({"JumpScript", "cannotDie", "1"});
    ASSERT_TRUE(game().app().setOverrides(all, error)) << error;
    game().load("Game2");
    js = JumpScript::Instance();
    ASSERT_NE(js, nullptr);
  }
  // Runs until frame `f` has been played (frames count from 1).
  void until(std::uint64_t f) {
    while (game().app().time().frameCount < f) game().frames(1);
  }
  // A touch swipe as the script makes it: pressed in the next frame, released in the one after,
  // where the detector sees it.
  void swipe(glm::vec2 dir) {
    engine::Input& in = game().app().input();
    const glm::vec2 centre = in.screenSize() * 0.5F;
    in.touchBegan(0, centre);
    game().frames(1);
    in.touchEnded(0, centre + dir * 120.0F);
    game().frames(1);
  }
  void key(engine::Key k) {
    game().app().input().keyPressed(k);
    game().frames(1);
    game().app().input().keyReleased(k);
  }
  // Frames until the current jump or hop has landed, at most `limit`; -1 if it did not.
  int framesToLanding(int limit = 120) {
    for (int f = 1; f <= limit; ++f) {
      game().frames(1);
      if (!js->isJumping) return f;
    }
    return -1;
  }
  float x() const { return js->transform().position().x; }
  float y() const { return js->transform().position().y; }
  std::size_t count(const std::string& needle) { return game().lines(needle).size(); }

  std::unique_ptr<test::GameApp> app_;
  test::GameApp& game() { return *app_; }
  JumpScript* js = nullptr;
};

// Frames a hop right takes from the key to its landing, 20 frames into a run.
int hopLength() {
  RunnerGame probe;
  probe.start();
  probe.game().frames(20);
  probe.key(engine::Key::Right);
  return probe.framesToLanding();
}

class Landing : public ::testing::Test, public RunnerGame {};

// ---------------------------------------------------------------------------------------------
// One jump per press

struct SeamCase {
  const char* name;
  std::uint64_t press;  // frame of the press; the next tile's floor comes under the body at 57, 172
};

class OneJumpPerPress : public Landing, public ::testing::WithParamInterface<SeamCase> {};

// A second press 0.1 s after the first is in the air: it must not add a jump, whatever the
// floor under the body does at the first.
TEST_P(OneJumpPerPress, ASecondPressInTheAirAddsNoJump) {
  start();
  until(GetParam().press - 1);
  swipe({0.0F, 1.0F});
  until(GetParam().press + 5);
  swipe({0.0F, 1.0F});
  float peak = 0.0F;
  for (int f = 0; f < 150; ++f) {
    game().frames(1);
    peak = std::max(peak, y());
  }
  EXPECT_EQ(count("\"name\":\"Jump\",\"accepted\":true"), 1u);
  EXPECT_NEAR(peak, 2.4F, 0.1F) << "one jump rises 1.8 above the standing height";
  EXPECT_FALSE(js->isJumping) << "and lands";
  EXPECT_NEAR(y(), 0.6F, 0.02F);
}

INSTANTIATE_TEST_SUITE_P(Presses, OneJumpPerPress,
                         ::testing::Values(SeamCase{"AtTheFirstSeam", 56}, SeamCase{"AtTheSecondSeam", 171},
                                           SeamCase{"BetweenSeams", 100}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---------------------------------------------------------------------------------------------
// Standing on a lane

// Hops across all three lanes and back: between hops the body stands on its lane's x, within a
// few physics steps of each landing, with no sideways speed left.
TEST_F(Landing, BetweenHopsTheBodyStandsOnTheLaneItsFlagsName) {
  start();
  game().frames(20);
  const engine::Key hops[] = {engine::Key::Right, engine::Key::Left, engine::Key::Left, engine::Key::Right};
  for (engine::Key k : hops) {
    key(k);
    ASSERT_TRUE(js->isJumping);
    ASSERT_GT(framesToLanding(), 0);
    float worst = 0.0F;
    for (int f = 0; f < 30; ++f) {
      game().frames(1);
      if (f >= 4) worst = std::max(worst, std::abs(x() - game::laneX(js->lane())));
    }
    EXPECT_LE(worst, 0.05F) << "lane " << js->lane();
    EXPECT_NEAR(js->rb->velocity().x, 0.0F, 1e-3F);
  }
  EXPECT_EQ(js->lane(), 1);
}

// The raised centre lane of variant kind 23 beside the body in the right lane: a hop left runs
// into its side and falls back. The flags then name the right lane again, the body settles on
// it, and a hop to the right (off the track) is not made.
TEST_F(Landing, AHopBouncedBackOffARaisedLaneNamesTheLaneItIsIn) {
  start();
  game().frames(20);
  key(engine::Key::Right);
  ASSERT_GT(framesToLanding(), 0);
  game().frames(20);
  ASSERT_TRUE(js->right);
  // The raised lane runs from z -8 to 14 of its tile: its start reaches the body 0.1 s on.
  ObjectPoolManager::Spawn(PoolType::Box_23, {0.0F, 0.0F, 10.5F});
  game().frames(30);
  key(engine::Key::Left);
  EXPECT_TRUE(js->center) << "the flags name the lane hopped to";
  ASSERT_GT(framesToLanding(), 0);
  game().frames(10);
  EXPECT_TRUE(js->right) << "bounced back: the lane it is in";
  EXPECT_NEAR(x(), 2.0F, 0.05F);
  key(engine::Key::Right);
  EXPECT_FALSE(js->isJumping) << "towards the edge: refused";
  game().frames(60);
  EXPECT_NEAR(x(), 2.0F, 0.05F) << "still on the track";
}

// ---------------------------------------------------------------------------------------------
// A move made just before a landing

struct BufferCase {
  const char* name;
  int framesBeforeLanding;  // when the second hop is swiped
  const char* moveBuffer;   // the setting
  bool kept;
};

class MoveBuffer : public Landing, public ::testing::WithParamInterface<BufferCase> {};

// A hop right, then a hop back left swiped in the air: made at the landing when it came within
// 0.15 s of it, refused when earlier or with the setting at 0.
TEST_P(MoveBuffer, OneMoveWithin0Point15SecondsOfTheLandingIsMadeThere) {
  const BufferCase& c = GetParam();
  const int length = hopLength();  // on the same seed, before this case's run
  ASSERT_GT(length, c.framesBeforeLanding);
  start({{"JumpScript", "moveBuffer", c.moveBuffer}});
  game().frames(20);
  key(engine::Key::Right);
  game().frames(length - 1 - c.framesBeforeLanding);
  key(engine::Key::Left);  // a key acts as a swipe finished in its frame
  ASSERT_TRUE(js->isJumping) << "swiped in the air";
  // Until the landing, or the hop made there (the two come in one physics step).
  const char* kBuffered = "\"name\":\"LeftJump\",\"accepted\":true,\"buffered\":true";
  int f = 0;
  while (f < 60 && js->isJumping && count(kBuffered) == 0) {
    game().frames(1);
    ++f;
  }
  EXPECT_LE(f, c.framesBeforeLanding + 1) << "the first hop lands when it did without the swipe";
  if (c.kept) {
    EXPECT_EQ(count(kBuffered), 1u);
    EXPECT_TRUE(js->isJumping) << "the hop left starts at the landing";
    EXPECT_TRUE(js->center);
    ASSERT_GT(framesToLanding(), 0);
    game().frames(10);
    EXPECT_NEAR(x(), 0.0F, 0.05F);
  } else {
    game().frames(10);
    EXPECT_FALSE(js->isJumping);
    EXPECT_TRUE(js->right);
    EXPECT_EQ(count("\"name\":\"LeftJump\""), 0u);
    EXPECT_NEAR(x(), 2.0F, 0.05F);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MoveBuffer,
                         ::testing::Values(BufferCase{"JustBefore", 2, "0.15", true},
                                           BufferCase{"AtTheWindowsStart", 8, "0.15", true},
                                           BufferCase{"Earlier", 14, "0.15", false},
                                           BufferCase{"SwitchedOff", 2, "0", false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A jump swiped twice in the air just before the landing: one jump follows, not two.
TEST_F(Landing, TheLatestMoveIsTheOneKept) {
  const int length = hopLength();
  start();
  game().frames(20);
  key(engine::Key::Right);
  game().frames(length - 8);
  key(engine::Key::Left);
  game().frames(2);
  key(engine::Key::Up);
  const char* kBuffered = "\"name\":\"Jump\",\"accepted\":true,\"buffered\":true";
  for (int f = 0; f < 20 && count(kBuffered) == 0; ++f) game().frames(1);
  EXPECT_EQ(count(kBuffered), 1u);
  EXPECT_TRUE(js->isJumping);
  EXPECT_TRUE(js->right) << "a jump, not the hop swiped before it";
  EXPECT_EQ(count("\"name\":\"LeftJump\""), 0u);
}

// ---------------------------------------------------------------------------------------------
// The boost button

struct ButtonCase {
  const char* name;
  bool JumpScript::*state;  // null: none
  bool boosts;
};

class BoostButton : public Landing, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(BoostButton, AsksAsADownSwipeDoes) {
  const ButtonCase& c = GetParam();
  start();
  game().frames(10);
  // The meter full: its script shows the button.
  {
    auto* maskRect = TileManager::Instance()->PowerUPMask->getComponent<engine::RectTransform>();
    maskRect->setSizeDelta({maskRect->sizeDelta().x, 551.0F});
  }
  js->PowerUpBool = true;
  game().frames(1);
  ASSERT_NE(game().app().find("PowerUpButton"), nullptr);
  ASSERT_TRUE(js->ispowerUpBool);
  if (c.state) js->*(c.state) = true;
  const std::size_t sounds = count("\"name\":\"PowerUp\"");
  ASSERT_TRUE(game().app().click("PowerUpButton"));
  game().frames(2);
  EXPECT_EQ(js->PowerBoostBool || js->doubleTapBool, c.boosts);
  EXPECT_EQ(count("\"name\":\"PowerUp\"") - sounds, c.boosts ? 1u : 0u) << "the boost's sound";
  EXPECT_EQ(OrvikMemoryHandler::GetDownArrowTut() == "NO", c.boosts) << "the down hint is done";
  EXPECT_EQ(count("\"name\":\"SwipeDown\",\"accepted\":true"), c.boosts ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, BoostButton,
                         ::testing::Values(ButtonCase{"Running", nullptr, true},
                                           ButtonCase{"Blinking", &JumpScript::BlinkBool, false},
                                           ButtonCase{"Flying", &JumpScript::wingPowerBool, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
