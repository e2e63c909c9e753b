// The swipe detector: a swipe shows in exactly one frame, the sectors of four and eight
// directions, taps, density, and the desktop keys and pad that act as finished swipes.
#include <gtest/gtest.h>

#include <cmath>

#include "game/player/swipe_manager.h"
#include "game_test_support.h"

namespace {

class Detector : public ::testing::Test {
 protected:
  // `game` is declared before `sm` and so exists when the component is added to it. One frame is
  // played before a test sends its first input.
  Detector() : sm(game.app().createObject("sm").addComponent<SwipeManager>()) { game.frames(1); }
  // Presses touch 0 at `from` in one frame and releases it at `to` in the next. The detector
  // learns of a press only when asked in its frame, as the controller does every frame.
  void touchSwipe(glm::vec2 from, glm::vec2 to) {
    game.app().input().touchBegan(0, from);
    game.frames(1);
    answer();
    game.app().input().touchEnded(0, to);
    // Ends in the frame of the release, the one in which the swipe can be read, so the caller must
    // ask answer() before it plays another frame.
    game.frames(1);
  }
  // Asks the detector's queries one by one and returns the first that says yes, or None. Tap comes
  // last, so a direction hides a tap that shows in the same frame; a test that cares asks
  // IsTapping() itself.
  static Swipe answer() {
    for (Swipe s : {Swipe::Up, Swipe::Down, Swipe::Left, Swipe::Right, Swipe::UpLeft, Swipe::UpRight, Swipe::DownLeft,
                    Swipe::DownRight, Swipe::Tap}) {
      bool hit = false;
      switch (s) {
        case Swipe::Up:
          hit = SwipeManager::IsSwipingUp();
          break;
        case Swipe::Down:
          hit = SwipeManager::IsSwipingDown();
          break;
        case Swipe::Left:
          hit = SwipeManager::IsSwipingLeft();
          break;
        case Swipe::Right:
          hit = SwipeManager::IsSwipingRight();
          break;
        case Swipe::UpLeft:
          hit = SwipeManager::IsSwipingUpLeft();
          break;
        case Swipe::UpRight:
          hit = SwipeManager::IsSwipingUpRight();
          break;
        case Swipe::DownLeft:
          hit = SwipeManager::IsSwipingDownLeft();
          break;
        case Swipe::DownRight:
          hit = SwipeManager::IsSwipingDownRight();
          break;
        // Tap is the one value of the list without a case of its own.
        default:
          hit = SwipeManager::IsTapping();
          break;
      }
      if (hit) return s;
    }
    return Swipe::None;
  }
  test::GameApp game;
  SwipeManager& sm;
};

TEST_F(Detector, ASwipeShowsOnlyInTheFrameOfItsRelease) {
  game.app().input().touchBegan(0, {400, 300});
  game.frames(1);
  EXPECT_EQ(answer(), Swipe::None) << "the frame of the press reads None";
  game.app().input().touchMoved(0, {400, 360});
  game.frames(1);
  EXPECT_EQ(answer(), Swipe::None) << "held";
  game.app().input().touchEnded(0, {400, 420});
  game.frames(1);
  EXPECT_EQ(answer(), Swipe::Up);
  // Asking does not use the swipe up: the answer holds until the next frame is played.
  EXPECT_EQ(answer(), Swipe::Up) << "every query of that frame sees it";
  game.frames(1);
  EXPECT_EQ(answer(), Swipe::None);
}

struct SectorCase {
  // Counted from right towards up, as y grows upwards on this screen: 90 is straight up, 270
  // straight down.
  float degrees;
  Swipe four;
  Swipe eight;
};

class Sectors : public Detector, public ::testing::WithParamInterface<SectorCase> {};

TEST_P(Sectors, ClassifyByDotProducts) {
  const SectorCase c = GetParam();
  const float r = glm::radians(c.degrees);
  const glm::vec2 v(std::cos(r) * 100.0F, std::sin(r) * 100.0F);
  // Both settings are tried on the same detector, and the change has to count from the next swipe
  // on.
  sm.useEightDirections = false;
  touchSwipe({500, 500}, glm::vec2(500, 500) + v);
  EXPECT_EQ(answer(), c.four) << c.degrees << " degrees, four directions";
  sm.useEightDirections = true;
  touchSwipe({500, 500}, glm::vec2(500, 500) + v);
  EXPECT_EQ(answer(), c.eight) << c.degrees << " degrees, eight directions";
}

void PrintTo(const SectorCase& c, std::ostream* os) { *os << c.degrees << " degrees"; }
// With four directions the border lies near 30 degrees: sin 29 is 0.485 and reads Right, sin 31 is
// 0.515 and reads Up, so up and down take about 120 degrees each and the sides 60. With eight, 29
// degrees is 16 from the diagonal and belongs to it, while 335 is 20 away and reads Right.
INSTANTIATE_TEST_SUITE_P(
    Angles, Sectors,
    ::testing::Values(SectorCase{0, Swipe::Right, Swipe::Right}, SectorCase{29, Swipe::Right, Swipe::UpRight},
                      SectorCase{31, Swipe::Up, Swipe::UpRight}, SectorCase{45, Swipe::Up, Swipe::UpRight},
                      SectorCase{66, Swipe::Up, Swipe::Up}, SectorCase{90, Swipe::Up, Swipe::Up},
                      SectorCase{149, Swipe::Up, Swipe::UpLeft}, SectorCase{180, Swipe::Left, Swipe::Left},
                      SectorCase{211, Swipe::Down, Swipe::DownLeft}, SectorCase{270, Swipe::Down, Swipe::Down},
                      SectorCase{320, Swipe::Down, Swipe::DownRight}, SectorCase{325, Swipe::Down, Swipe::DownRight},
                      SectorCase{335, Swipe::Right, Swipe::Right}),
    [](const auto& tc) { return std::to_string(static_cast<int>(tc.param.degrees)) + "deg"; });

TEST_F(Detector, AReleaseAtThePressPointIsNoneAndAShortFlickStillSteers) {
  touchSwipe({300, 300}, {300, 300});
  EXPECT_EQ(answer(), Swipe::None);
  touchSwipe({300, 300}, {303, 300});  // about 0.1 cm at 72 dpi
  EXPECT_EQ(answer(), Swipe::Right);
  // Needs its own query, because answer() returns Right before it gets to the tap.
  EXPECT_FALSE(SwipeManager::IsTapping()) << "a tap is replaced by the direction";
}

TEST_F(Detector, MouseDragsAndASecondFingerAreHandledLikeThePhone) {
  game.app().input().mousePressed(0, {200, 200});
  game.frames(1);
  // The result is dropped; the call is there so that the detector learns of the press in its
  // frame.
  answer();
  game.app().input().mouseReleased(0, {100, 200});
  game.frames(1);
  EXPECT_EQ(answer(), Swipe::Left);
  game.app().input().touchBegan(0, {500, 500});
  game.app().input().touchBegan(1, {100, 100});
  game.frames(1);
  answer();
  // Finger 1 moves 300 pixels up and would read as Up if it counted. Finger 0 stays down
  // meanwhile, and its own release must still give Down.
  game.app().input().touchEnded(1, {100, 400});
  game.frames(1);
  EXPECT_EQ(answer(), Swipe::None) << "finger 1 is ignored";
  game.app().input().touchEnded(0, {500, 380});
  game.frames(1);
  EXPECT_EQ(answer(), Swipe::Down);
}

TEST_F(Detector, KeysAndThePadAreFinishedSwipesInTheFrameOfThePress) {
  struct KeyCase {
    engine::Key key;
    Swipe expected;
  };
  for (const KeyCase k :
       {KeyCase{engine::Key::Up, Swipe::Up}, KeyCase{engine::Key::W, Swipe::Up}, KeyCase{engine::Key::A, Swipe::Left},
        KeyCase{engine::Key::Right, Swipe::Right}, KeyCase{engine::Key::S, Swipe::Down}}) {
    game.app().input().keyPressed(k.key);
    game.frames(1);
    EXPECT_EQ(answer(), k.expected) << engine::keyName(k.key);
    game.frames(1);
    EXPECT_EQ(answer(), Swipe::None) << "held, not pressed again";
    game.app().input().keyReleased(k.key);
    // One frame with the key up separates this press from the next key's.
    game.frames(1);
  }
  game.app().input().setGamepadConnected(true);
  game.app().input().gamepadButtonPressed(engine::GamepadButton::DpadLeft);
  game.frames(1);
  EXPECT_EQ(answer(), Swipe::Left);
  // The D-pad button has not been released here; the push of the stick is read all the same.
  game.app().input().gamepadStickMoved({0.0F, 0.9F});
  game.frames(1);
  EXPECT_EQ(answer(), Swipe::Up);
}

TEST(DetectorDensity, AZeroDpiScreenCountsAs72) {
  test::GameApp game;
  game.app().input().setDpi(0.0F);
  game.app().createObject("sm").addComponent<SwipeManager>();
  // The density is a static that is set as the component is added, without a frame, so the dpi has
  // to be set before that. The second app overwrites it: 254 / 2.54 = 100 dots per centimetre.
  EXPECT_FLOAT_EQ(SwipeManager::dpcm, 72.0F / 2.54F);
  test::GameApp other;
  other.app().input().setDpi(254.0F);
  other.app().createObject("sm").addComponent<SwipeManager>();
  EXPECT_FLOAT_EQ(SwipeManager::dpcm, 100.0F);
}

}  // namespace
