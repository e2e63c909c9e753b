// The stand-alone controllers of the "Playground" scene, driven through the engine: the lane
// runner's swipes and pick-ups, the ball's push at its rest height, the block that keeps jumping
// after one space press, the tilt slider's sources, the swipe label's texts, and the way out.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/app.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphic.h"
#include "game/menus/ui_manager.h"
#include "game/player/swipe_manager.h"
#include "game/playground/accelerometer_input.h"
#include "game/playground/example.h"
#include "game/playground/player.h"
#include "game/playground/player_controller.h"
#include "game/playground/playground_scene.h"
#include "game_test_support.h"

namespace {

using engine::GameObject;
using engine::Key;

// The middle of a 1280 by 720 screen; swipes and drags start here, so an offset of 120 or 150
// pixels still ends on the screen.
constexpr glm::vec2 kCentre{640.0F, 360.0F};
constexpr int kHopFrames = 90;  // a lane change is over well within this (at 60 frames a second)

// Each test gets a newly loaded scene that has already run five frames, so positions read at the
// start of a test are those of a settled scene. Helpers that send input also run the frames that
// let the scene see it.
class Playground : public ::testing::Test {
 protected:
  test::GameApp game;
  // Bound while the fixture is constructed, so `game` has to stay declared above it.
  engine::Input& in = game.app().input();

  void SetUp() override {
    game.load(game::playground::kPlaygroundScene);
    game.frames(5);
  }
  GameObject& object(const char* name) {
    GameObject* o = game.app().find(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  // A horizontal swipe of touch 0 by dx pixels: pressed in one frame, released in the next.
  void touchSwipe(float dx) {
    in.touchBegan(0, kCentre);
    game.frames(1);
    in.touchEnded(0, kCentre + glm::vec2(dx, 0.0F));
    game.frames(1);
  }
  // The key is down for one frame and its release gets a frame of its own, so a press costs two
  // frames of game time.
  void press(Key k) {
    in.keyPressed(k);
    game.frames(1);
    in.keyReleased(k);
    game.frames(1);
  }
};

// The cases share nothing: each builds its own app, because lane, score and taken coins would
// otherwise carry over. A case plays its steps in order and then checks the lane flags, the
// runner's place and the score.
TEST(PlaygroundRunner, HopsLanesOnlyFromTheGroundAndNeverPastTheEdge) {
  struct Step {
    float dx;  // 0: no swipe, only the wait
    int waitFrames;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* lane;
    float x;
    int score;
  };
  // The two-step cases differ in their first wait. After 90 frames the runner has landed and a
  // second swipe counts; after 10 it is still in the air, so the left swipe is dropped and the
  // runner ends in the right lane. The 20-pixel swipe is too short, so no lane changes and no coin
  // is taken. The 400-frame wait shows that standing in a coin's lane does not raise the score
  // above 1.
  const Case cases[] = {
      {"right from the centre", {{120.0F, kHopFrames}}, "right", 2.0F, 1},
      {"left from the centre", {{-120.0F, kHopFrames}}, "left", -2.0F, 1},
      {"a right swipe in the right lane does nothing", {{120.0F, kHopFrames}, {120.0F, kHopFrames}}, "right", 2.0F, 1},
      {"a left swipe in the air is refused", {{120.0F, 10}, {-120.0F, kHopFrames}}, "right", 2.0F, 1},
      {"there and back", {{-120.0F, kHopFrames}, {120.0F, kHopFrames}}, "center", 0.0F, 1},
      {"shorter than minSwipeDistX", {{20.0F, kHopFrames}}, "center", 0.0F, 0},
      {"staying in a coin's lane takes it once", {{120.0F, 400}}, "right", 2.0F, 1},
  };
  for (const Case& c : cases) {
    test::GameApp fresh;
    fresh.load(game::playground::kPlaygroundScene);
    fresh.frames(5);
    engine::Input& input = fresh.app().input();
    for (const Step& s : c.steps) {
      if (s.dx != 0.0F) {
        input.touchBegan(0, kCentre);
        fresh.frames(1);
        input.touchEnded(0, kCentre + glm::vec2(s.dx, 0.0F));
        fresh.frames(1);
      }
      fresh.frames(s.waitFrames);
    }
    const PlayerController* pc = PlayerController::Instance();
    ASSERT_NE(pc, nullptr) << c.what;
    // With none of the three flags set this would still say "center", and with left and right both
    // set it would say "left". The sum of the flags checked below rules both out.
    const char* lane = pc->left ? "left" : (pc->right ? "right" : "center");
    EXPECT_STREQ(lane, c.lane) << c.what;
    EXPECT_EQ(static_cast<int>(pc->left) + static_cast<int>(pc->center) + static_cast<int>(pc->right), 1) << c.what;
    EXPECT_FALSE(pc->isJumping) << c.what << ": landed";
    const GameObject* runner = fresh.app().find("Runner");
    ASSERT_NE(runner, nullptr);
    // Sideways the runner may be up to 0.1 off the lane's middle, while its height must match to a
    // thousandth.
    EXPECT_NEAR(runner->transform().position().x, c.x, 0.1F) << c.what;
    EXPECT_NEAR(runner->transform().position().y, 0.82F, 1e-3F) << c.what << ": back on the strip";
    EXPECT_EQ(pc->score, c.score) << c.what;
  }
}

TEST_F(Playground, TakenPickUpIsSwitchedOffAndCounted) {
  touchSwipe(-120.0F);
  game.frames(kHopFrames);
  const PlayerController* pc = PlayerController::Instance();
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc->score, 1);
  // The left lane's coin is off; the right one still waits.
  int active = 0;
  // The search result is used twice: the active coins are counted, and the first entry must be the
  // coin on the positive side, the lane the runner did not enter.
  std::vector<GameObject*> coins;
  game.app().findAllWithTag("PickUp", coins);
  for (const GameObject* c : coins) active += c->activeInHierarchy() ? 1 : 0;
  EXPECT_EQ(active, 1);
  EXPECT_GT(coins.front()->transform().position().x, 0.0F);
}

// One press is sent, then 600 frames are watched one by one. Takeoffs are counted from the block's
// height alone, and the highest point shows whether jumps pile up on each other.
TEST_F(Playground, JumpingBlockKeepsJumpingAfterOneSpacePressAndStaysInReach) {
  GameObject& jumper = object("Jumper");
  const float ground = jumper.transform().position().y;
  game.frames(60);
  EXPECT_NEAR(jumper.transform().position().y, ground, 1e-3F) << "no jump before a press";
  press(Key::Space);
  int takeoffs = 0;
  int lastTakeoff = 0;
  bool up = false;
  float highest = ground;
  for (int f = 0; f < 600; ++f) {
    game.frames(1);
    const float y = jumper.transform().position().y;
    highest = std::max(highest, y);
    // Two thresholds keep one jump from counting twice. A takeoff counts on rising past 0.3 above
    // the ground, and the next can count only after a drop below 0.05. Heights of 0.31, 0.29 and
    // 0.35 are one takeoff; 0.31, 0.04 and 0.31 are two.
    if (!up && y > ground + 0.3F) {
      up = true;
      ++takeoffs;
      lastTakeoff = f;
    } else if (up && y < ground + 0.05F) {
      up = false;
    }
  }
  EXPECT_GE(takeoffs, 8) << "ten seconds after one press";
  // The loop's last index is 599, so the last takeoff must fall within the final 119 frames, about
  // two seconds.
  EXPECT_GT(lastTakeoff, 480) << "still jumping at the end";
  // Every jump starts from the ground: the body does not climb from jump to jump.
  EXPECT_LT(highest, ground + 2.0F);
  // The flag is still set although press() released the key long ago; that is what keeps the block
  // jumping.
  EXPECT_TRUE(jumper.getComponent<EXAMPLE>()->jumpButtonPressed);
}

// The cases run in order on one scene and one label. The last two expect the text to stay as it
// was, so they depend on the "Swipe Up" left by the case before them; reordering the table changes
// what they prove.
TEST_F(Playground, SwipeLabelNamesTheSwipe) {
  const auto* label = object("SwipeText").getComponent<engine::Label>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "");
  struct Case {
    const char* what;
    bool eightDirections;
    glm::vec2 drag;  // mouse drag from the centre; zero: the key below instead
    Key key;
    const char* text;
  };
  // Positive y is up. With eight directions a diagonal is named by its horizontal part, so (100,
  // 100) gives "Swipe Right". With four, the longer part decides: in (-60, 100) the 100 outweighs
  // the 60 and the label says "Swipe Up".
  const Case cases[] = {
      {"up key", false, {0, 0}, Key::Up, "Swipe Up"},
      {"right drag", false, {150, 10}, Key::None, "Swipe Right"},
      {"left key", false, {0, 0}, Key::Left, "Swipe Left"},
      {"up-right drag, eight directions", true, {100, 100}, Key::None, "Swipe Right"},
      {"down-left drag, eight directions", true, {-100, -100}, Key::None, "Swipe Left"},
      {"up-left drag, four directions: up", false, {-60, 100}, Key::None, "Swipe Up"},
      {"down drag leaves the label", false, {0, -150}, Key::None, "Swipe Up"},
      {"a click where it was pressed leaves the label", false, {0, 0}, Key::None, "Swipe Up"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(SwipeManager::instance, nullptr);
    // The manager outlives a case, so the mode is written for each one and cannot leak from the
    // row before.
    SwipeManager::instance->useEightDirections = c.eightDirections;
    if (c.key != Key::None) {
      press(c.key);
    } else {
      in.mousePressed(0, kCentre);
      game.frames(1);
      in.mouseReleased(0, kCentre + c.drag);
      game.frames(2);
    }
    EXPECT_EQ(label->text, c.text) << c.what;
  }
}

// Leaving replaces the active scene, so each way out starts from a newly loaded playground.
TEST(PlaygroundExit, BackKeyLeavesForTheMainMenu) {
  struct Case {
    const char* what;
    bool pad;
    Key key;
  };
  // The gamepad row leaves its key value-initialised; it is not read, because `pad` selects the
  // button branch.
  const Case cases[] = {{"Escape", false, Key::Escape}, {"Backspace", false, Key::Backspace}, {"gamepad B", true, {}}};
  for (const Case& c : cases) {
    test::GameApp fresh;
    fresh.load(game::playground::kPlaygroundScene);
    fresh.frames(3);
    engine::Input& input = fresh.app().input();
    if (c.pad) {
      input.setGamepadConnected(true);
      input.gamepadButtonPressed(engine::GamepadButton::B);
    } else {
      input.keyPressed(c.key);
    }
    fresh.frames(3);
    EXPECT_EQ(fresh.app().activeSceneName(), UIManager::kMenuScene) << c.what;
  }
}

// ---- the ball, on a floor of its own that each case lays ---------------------------------------

TEST(PlaygroundBall, PushesOnlyOnTheGroundAtItsRestHeight) {
  // One row is one ball over one floor. Height, contact and floor layer vary separately, so a
  // refused push can be traced to a single condition.
  struct Case {
    const char* what;
    float height;    // of the ball's centre
    float floorGap;  // between the ball's bottom and its floor
    int floorLayer;
    Key key;
    float expectedVx;  // sign of the level speed after the push; 0: no push
  };
  const float rest = Player::kRestHeight;
  const int collision = Player::kCollisionLayer;
  // The first two rows push both ways. The third is one representable float above the rest height,
  // which an exact comparison would refuse. The rows a centimetre off keep the floor touching the
  // ball, so only the height can stop the push.
  const Case cases[] = {
      {"at the rest height, right arrow", rest, 0.0F, collision, Key::Right, 1.0F},
      {"at the rest height, left arrow", rest, 0.0F, collision, Key::Left, -1.0F},
      {"a float step above, as a landing leaves it", std::nextafter(rest, 1.0F), 0.0F, collision, Key::Right, 1.0F},
      {"a centimetre above its rest height", rest + 0.01F, 0.0F, collision, Key::Right, 0.0F},
      {"a centimetre below its rest height", rest - 0.01F, 0.0F, collision, Key::Right, 0.0F},
      {"at the rest height with nothing under it", rest, 0.3F, collision, Key::Right, 0.0F},
      {"on a floor of another layer", rest, 0.0F, 0, Key::Right, 0.0F},
      {"another key", rest, 0.0F, collision, Key::Up, 0.0F},
  };
  for (const Case& c : cases) {
    engine::App app;
    app.addSystem(std::make_unique<engine::PhysicsWorld>());
    GameObject& floor = app.createObject("Floor");
    floor.setLayer(c.floorLayer);
    // The floor box is 1 high, so its centre lies 0.5 under its top. The top is put at the ball's
    // bottom minus the gap: a gap of 0 makes them touch, and 0.3 leaves the ball hanging 0.3 above
    // it. Because the floor follows the ball's height, contact does not depend on that height.
    floor.transform().setPosition({0.0F, c.height - game::playground::kBallRadius - c.floorGap - 0.5F, 0.0F});
    floor.addComponent<engine::BoxCollider>().setSize({10.0F, 1.0F, 10.0F});
    GameObject& ball = app.createObject("Ball");
    ball.transform().setPosition({0.0F, c.height, 0.0F});
    ball.addComponent<engine::MeshRenderer>(engine::Mesh::sphere(game::playground::kBallRadius));
    auto& rb = ball.addComponent<engine::Rigidbody>();
    rb.setUseGravity(false);  // it stays at the height under test
    ball.addComponent<engine::SphereCollider>().setRadius(game::playground::kBallRadius);
    auto& player = ball.addComponent<Player>();
    app.runFrame(0.02);
    // The ground flag reports contact with the right layer and not the height: it is expected to
    // be true even in the rows a centimetre off, where no push follows.
    EXPECT_EQ(player._onGround, c.floorGap == 0.0F && c.floorLayer == collision) << c.what;
    app.input().keyPressed(c.key);
    app.runFrame(0.02);
    app.input().keyReleased(c.key);
    app.runFrame(0.02);
    const glm::vec3 v = rb.velocity();
    if (c.expectedVx == 0.0F) {
      EXPECT_NEAR(glm::length(v), 0.0F, 1e-4F) << c.what;
    } else {
      // Multiplying by the expected sign lets one check serve both directions: a speed of -3 with
      // an expected -1 gives 3, which passes, while a push the wrong way gives a negative number.
      EXPECT_GT(v.x * c.expectedVx, 1.0F) << c.what;
      EXPECT_GT(v.y, 1.0F) << c.what << ": the push lifts it too";
    }
  }
}

TEST(PlaygroundBall, LevelSpeedIsHeldUnderMaxSpeedKeepingTheFall) {
  engine::App app;
  app.addSystem(std::make_unique<engine::PhysicsWorld>());
  GameObject& ball = app.createObject("Ball");
  ball.transform().setPosition({0.0F, 10.0F, 0.0F});
  auto& rb = ball.addComponent<engine::Rigidbody>();
  ball.addComponent<engine::SphereCollider>();
  ball.addComponent<Player>().MaxSpeed = 5.0F;
  app.runFrame(0.02);
  // The level speed is the length of (30, 40), which is 50. Held to 5, it is scaled by a tenth to
  // (3, 4), so x / z stays 0.75. The -4 must not be scaled, and a frame of gravity takes it lower
  // still.
  rb.setVelocity({30.0F, -4.0F, 40.0F});
  app.runFrame(0.02);
  const glm::vec3 v = rb.velocity();
  EXPECT_NEAR(std::hypot(v.x, v.z), 5.0F, 1e-3F);
  EXPECT_NEAR(v.x / v.z, 0.75F, 1e-4F) << "the direction is kept";
  EXPECT_LT(v.y, -4.0F) << "the vertical speed is not limited";
}

// ---- the tilt slider -------------------------------------------------------------------------

TEST(PlaygroundTilt, SlidesAlongItsOwnXByTheBestTiltSource) {
  // The input state is set once per case and held for four frames; perFrame is the expected step
  // along the slider's own x in one frame.
  struct Case {
    const char* what;
    bool pad;
    float stickX;
    bool accelerometer;
    float accelerationX;
    float perFrame;
  };
  const Case cases[] = {
      {"no controller: still", false, 0.0F, false, 0.0F, 0.0F},
      {"controller without accelerometer: its stick", true, 0.5F, false, 0.0F, 0.5F},
      {"controller with accelerometer: the tilt, not the stick", true, 0.5F, true, -0.25F, -0.25F},
  };
  for (const Case& c : cases) {
    engine::App app;
    GameObject& slider = app.createObject("Slider");
    slider.transform().setLocalEulerAngles({0.0F, 90.0F, 0.0F});  // its x axis points along world -z
    slider.addComponent<AccelerometerInput>();
    engine::Input& in = app.input();
    in.setGamepadConnected(c.pad);
    // In the third case the stick says 0.5 and the tilt -0.25, so the source used shows in the
    // result: the stick would end at z = -2, the tilt ends at z = 1.
    in.gamepadStickMoved({c.stickX, 0.0F});
    in.setHasAccelerometer(c.accelerometer);
    in.setAcceleration({c.accelerationX, -1.0F, 0.0F});
    // The step is per frame and not scaled by time: four frames at 0.5 move the slider 2 units,
    // which is z = -2 once its x axis points along -z.
    for (int i = 0; i < 4; ++i) app.runFrame(1.0 / 60.0);
    const glm::vec3 p = slider.transform().position();
    EXPECT_NEAR(p.z, -4.0F * c.perFrame, 1e-4F) << c.what;
    EXPECT_NEAR(p.x, 0.0F, 1e-4F) << c.what;
  }
}

}  // namespace
