// The runner in the run scene: arming on the ground, hops and jumps and their refusals, the
// tutorial records, the fall over a gap, the landing.
#include <gtest/gtest.h>

#include "engine/physics/rigidbody.h"
#include "game/menus/ui_manager.h"
#include "game/player/jump_script.h"
#include "game/run_interface/pop_up_script.h"
#include "game/services/orvik_memory_handler.h"
#include "game/track/tile_components.h"
#include "game/track/tile_manager.h"
#include "game_test_support.h"

namespace {

// Drives the runner in a loaded "Game2" scene by pressing keys and stepping frames, then checks
// its lane flags, position, tutorial records and logged lines. SetUp runs a single frame, which
// leaves the runner not yet armed; tests that need it to hop, jump or fall first run ten more. The
// fall tests move the floor away beneath it instead of playing on until a gap comes.
// PopUPScript::showSaveMeBool is static and outlives a test, so the tests whose result depends on
// it set it before the fall.
class Motion : public ::testing::Test {
 protected:
  void SetUp() override {
    game.load("Game2");
    game.frames(1);
    js = JumpScript::Instance();
    ASSERT_NE(js, nullptr);
  }
  // Holds the key down for one frame. The release is handed over after that frame, so the checks
  // that follow see the state just after the press was handled.
  void key(engine::Key k) {
    game.app().input().keyPressed(k);
    game.frames(1);
    game.app().input().keyReleased(k);
  }
  float x() const { return js->transform().position().x; }
  float y() const { return js->transform().position().y; }
  test::GameApp game;
  JumpScript* js = nullptr;
};

TEST_F(Motion, BeforeTheFirstGroundContactSwipesMoveNothingButMarkTheHints) {
  ASSERT_FALSE(js->armed());
  key(engine::Key::Left);
  EXPECT_TRUE(js->center) << "not armed: no hop";
  EXPECT_EQ(OrvikMemoryHandler::GetLeftArrowTut(), "NO");
  EXPECT_TRUE(UIManager::instance->LeftArrowbool);
  EXPECT_EQ(OrvikMemoryHandler::GetRightArrowTut(), "");
  game.frames(10);
  EXPECT_TRUE(js->armed()) << "standing on the start platform arms it";
  EXPECT_TRUE(js->isGroundedBool);
  EXPECT_NEAR(y(), 0.6F, 1e-3F);
}

TEST_F(Motion, HopsChangeLaneAndLandOnTheNextLane) {
  game.frames(10);
  key(engine::Key::Right);
  EXPECT_TRUE(js->right) << "the flags name the lane being hopped to";
  EXPECT_TRUE(js->isJumping);
  // Pressed one frame after the hop began, so the runner is still off the ground and the flags
  // must keep naming the right lane.
  key(engine::Key::Left);
  EXPECT_TRUE(js->right) << "no hop in the air";
  game.frames(60);
  EXPECT_FALSE(js->isJumping) << "landing on a Box ends the hop";
  EXPECT_NEAR(x(), 2.0F, 0.05F);
  key(engine::Key::Right);
  EXPECT_TRUE(js->right);
  EXPECT_FALSE(js->isJumping) << "towards the edge: refused";
  // Two hops lead from x = 2 through 0 to -2. The wait between them is needed because a press in
  // the air is refused.
  key(engine::Key::Left);
  game.frames(60);
  key(engine::Key::Left);
  game.frames(60);
  EXPECT_TRUE(js->left);
  EXPECT_NEAR(x(), -2.0F, 0.1F);
  EXPECT_EQ(OrvikMemoryHandler::GetRightArrowTut(), "NO");
}

TEST_F(Motion, AJumpRisesAbout1Point8AndLands) {
  game.frames(10);
  key(engine::Key::Up);
  float peak = 0.0F;
  // The height is sampled after each frame, so the highest sample can lie a little under the true
  // top. Resting at 0.6, the runner should peak near 2.4.
  for (int i = 0; i < 90; ++i) {
    game.frames(1);
    peak = std::max(peak, y());
  }
  EXPECT_NEAR(peak - 0.6F, 1.8F, 0.1F);
  EXPECT_FALSE(js->isJumping);
  EXPECT_NEAR(y(), 0.6F, 0.01F);
}

// Moves the root objects tagged "Box" 5000 units along z. They stay in the scene, just no longer
// beneath the runner.
void takeTheFloorAway(engine::App& app) {
  for (engine::GameObject* r : app.sceneRoots()) {
    if (r->compareTag("Box")) r->transform().setPosition({0.0F, 0.0F, 5000.0F});
  }
}

TEST_F(Motion, NothingBelowAndLowerThan0Point7EndsTheRunByAFall) {
  game.frames(10);
  PopUPScript::showSaveMeBool = false;  // no save-me offer left in this run
  takeTheFloorAway(game.app());
  // Standing at 0.6, the runner is already under the 0.7 limit, so a few frames are enough. The
  // two counts of one below also show that the fall is reported once, not on each of these frames.
  game.frames(3);
  EXPECT_TRUE(js->isGameOver);
  EXPECT_EQ(game.lines("\"ev\":\"gameover\",\"cause\":\"fall\"").size(), 1u);
  EXPECT_EQ(game.lines("OnFallinGameOver").size(), 1u);
  // From 0.6, eleven drops of one unit reach -10.4, the first height below -10.
  game.frames(20);
  EXPECT_LE(y(), -10.0F) << "drops one unit a step until below -10";
  game.frames(20);
  const float parked = y();
  game.frames(20);
  EXPECT_EQ(y(), parked) << "then stays, weightless";
  EXPECT_FALSE(js->rb->useGravity());
}

// One row of the counter test: the stored count before the fall and the count expected after it. A
// pending offer keeps 0 at 0; without one, 2 grows to 3 and 3 stays.
struct CounterCase {
  const char* name;
  bool offerPending;
  int before;
  int after;
};

class FallCounter : public Motion, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(FallCounter, GrowsOnlyWithoutAPendingOfferAndUpTo3) {
  const CounterCase& c = GetParam();
  game.frames(10);
  // Both inputs are set before the floor goes, because the fall reads them.
  OrvikMemoryHandler::SetGameOverCounter(c.before);
  PopUPScript::showSaveMeBool = c.offerPending;
  takeTheFloorAway(game.app());
  game.frames(3);
  ASSERT_TRUE(js->isGameOver);
  EXPECT_EQ(OrvikMemoryHandler::GetGameOverCounter(), c.after);
}

// GoogleTest finds this by the argument's type and prints the case's name instead of its raw
// bytes.
void PrintTo(const CounterCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Cases, FallCounter,
                         ::testing::Values(CounterCase{"OfferPending", true, 0, 0}, CounterCase{"NoOffer", false, 2, 3},
                                           CounterCase{"AtTheBound", false, 3, 3}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Motion, AJumpAboveTheFallHeightCrossesAGap) {
  game.frames(10);
  key(engine::Key::Up);
  game.frames(5);
  // The floor goes while the runner is on its way through the jump. On the ground the same step
  // would end the run.
  takeTheFloorAway(game.app());
  game.frames(10);
  EXPECT_GT(y(), 0.7F);
  EXPECT_FALSE(js->isGameOver) << "high in the air over nothing: the run goes on";
}

TEST(ColourText, TheTracksBlueReadsBackExactly) {
  EXPECT_EQ(JumpScript::ToRGBHex(TileManager::HexToColor("1988B5FF")), "#1988B5");
  EXPECT_EQ(JumpScript::ToRGBHex(TileManager::HexToColor("927B02FF")), "#927B02");
  // 2.0 is clamped to 1 and gives FF, -1.0 to 0 and gives 00. 0.5 x 255 is 127.5, cut to 127 or
  // 7F, where rounding would give 80. The alpha does not appear in the text.
  EXPECT_EQ(JumpScript::ToRGBHex({2.0F, -1.0F, 0.5F, 0.0F}), "#FF007F") << "clamped and truncated";
}

}  // namespace
