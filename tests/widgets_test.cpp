// The small screen widgets: the flashing text's phases, the blink's start and toggles, the
// frame-rate figure and its rounding, all on game time (a pause freezes them); and the F3
// frame-rate overlay, its record and its life across scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/input/input.h"
#include "engine/ui/graphic.h"
#include "game/menus/localization_script.h"
#include "game/widgets/blink.h"
#include "game/widgets/flashing_text_script.h"
#include "game/widgets/fps.h"
#include "game/widgets/fps_overlay.h"
#include "game/widgets/input_verb_phrase.h"
#include "game_test_support.h"

namespace {

using engine::App;

// Each frame is handed 1/fps seconds, so n frames cover n/fps: 15 frames at 30 a second are half a
// second. With the time scale at zero the same frames still run but move no game time.
void runFrames(App& app, int n, double fps = 60.0) {
  for (int i = 0; i < n; ++i) app.runFrame(1.0 / fps);
}

TEST(FlashingText, BlankForHalfASecondThenTheTextThenBlankAgainAndAPauseFreezesIt) {
  App app;
  engine::GameObject& o = app.createObject("Flash");
  // The label starts with a text of its own, so an empty label at frame 1 shows that the script
  // wrote it.
  auto& label = o.addComponent<engine::Label>("before");
  o.addComponent<FlashingTextScript>();
  // Frame n ends at n/60 s of game time; each phase lasts 30 frames.
  struct Sample {
    int frame;
    const char* text;
  };
  // The pairs 30/31 and 60/61 stand on either side of a phase change: blank through frame 30, text
  // from 31 to 60, blank from 61 to 90, text again from 91.
  const std::vector<Sample> samples = {
      {1, ""}, {30, ""}, {31, "I AM FLASHING"}, {60, "I AM FLASHING"}, {61, ""}, {91, "I AM FLASHING"}};
  int at = 0;
  for (const Sample& s : samples) {
    // Sample frames are counted from the start, so only the difference is run. The list has to
    // ascend, since a negative count would run no frames.
    runFrames(app, s.frame - at);
    at = s.frame;
    EXPECT_EQ(label.text, s.text) << "frame " << s.frame;
  }
  app.setTimeScale(0.0F);
  runFrames(app, 120);
  EXPECT_EQ(label.text, "I AM FLASHING") << "paused: the phase holds";
  app.setTimeScale(1.0F);
  // The pause came at frame 91, the first of a text phase that lasts through 120. Another 31
  // frames of game time end at 122, inside the next blank phase.
  runFrames(app, 31);
  EXPECT_EQ(label.text, "");
}

TEST(Blink, StartsAsTheDefaultSaysTogglesAfterTheDelayThenEveryIntervalAndStartsOnce) {
  App app;
  engine::GameObject& o = app.createObject("Blinker");
  auto& label = o.addComponent<engine::Label>("hint");
  auto& blink = o.addComponent<Blink>();
  // The settings go in before the first frame, because that frame already starts the blinking and
  // applies defaultState.
  blink.imageToToggle = &label;
  blink.defaultState = false;
  blink.startDelay = 0.5F;
  blink.interval = 1.0F;
  runFrames(app, 1);
  EXPECT_FALSE(label.enabled()) << "defaultState false: hidden at first";
  EXPECT_TRUE(blink.isBlinking);
  blink.StartBlink();  // a second start must not add a second toggle
  runFrames(app, 30);  // 0.5 s after the start
  EXPECT_TRUE(label.enabled()) << "first shown after startDelay";
  // This ends 59/60 s after the first toggle, one frame short of the interval.
  runFrames(app, 59);
  EXPECT_TRUE(label.enabled()) << "not yet a whole interval";
  // Now 61 frames have passed since the label appeared, so one toggle is due. A second, doubled
  // toggle would have flipped it straight back to shown.
  runFrames(app, 2);
  EXPECT_FALSE(label.enabled()) << "hidden one interval later, and only once";
  app.setTimeScale(0.0F);
  // At normal speed 200 frames would be about 3.3 s, long enough for three toggles.
  runFrames(app, 200);
  EXPECT_FALSE(label.enabled()) << "paused: frozen";
  app.setTimeScale(1.0F);
  runFrames(app, 61);
  EXPECT_TRUE(label.enabled());
  blink.ToggleState();
  EXPECT_FALSE(label.enabled());
}

TEST(Blink, WithoutAnElementDoesNothing) {
  App app;
  engine::GameObject& o = app.createObject("Blinker");
  auto& label = o.addComponent<engine::Label>("hint");
  auto& blink = o.addComponent<Blink>();
  // imageToToggle is left unset. The label on the same object stays enabled, so Blink does not
  // fall back to it, and no toggle is left scheduled.
  runFrames(app, 200);
  EXPECT_FALSE(blink.isBlinking);
  EXPECT_FALSE(blink.isInvoking(Blink::kToggleName));
  EXPECT_TRUE(label.enabled());
}

TEST(Fps, RateRoundsHalvesToTheEvenNeighbour) {
  struct Case {
    std::uint64_t frames;
    double seconds;
    int rate;
  };
  // Halves tell the rounding rules apart: 61 / 2 = 30.5 gives 30 and 5 / 2 = 2.5 gives 2, where
  // rounding up would give 31 and 3, while 63 / 2 = 31.5 gives 32, where truncation would give 31.
  // Zero seconds yields 0 instead of a division by zero.
  const Case cases[] = {
      {30, 1.0, 30}, {61, 2.0, 30}, {63, 2.0, 32}, {59, 2.0, 30},  {5, 2.0, 2}, {7, 2.0, 4},
      {29, 1.0, 29}, {30, 0.5, 60}, {31, 0.5, 62}, {100, 3.0, 33}, {0, 0.5, 0}, {10, 0.0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FPS::rate(c.frames, c.seconds), c.rate) << c.frames << " / " << c.seconds;
}

TEST(Fps, ASteady30FramesASecondShows30FpsTwiceASecondAndAPauseCountsItsFrames) {
  App app;
  engine::GameObject& o = app.createObject("Counter");
  auto& label = o.addComponent<engine::Label>("");
  auto& fps = o.addComponent<FPS>();
  fps.fpscounter = &label;
  std::vector<std::uint64_t> updates;
  std::string last;
  for (int i = 0; i < 60; ++i) {
    runFrames(app, 1, 30.0);
    // Only a changed text is recorded, so in these two seconds the first figure counts once and
    // later writes of the same "30 fps" go unnoticed.
    if (label.text != last) {
      last = label.text;
      updates.push_back(app.time().frameCount);
    }
  }
  EXPECT_EQ(label.text, "30 fps");
  EXPECT_EQ(fps.FramesPerSec, 30);
  ASSERT_EQ(updates.size(), 1u) << "the same figure each time";
  // Emptying the label makes a rewrite of the same figure visible.
  label.text.clear();
  runFrames(app, 15, 30.0);
  EXPECT_EQ(label.text, "30 fps") << "measured again half a second later";

  // A second of pause at 30 frames a second stands the wait still; the next figure divides the
  // frames of the whole span by its real time, which is still the frame rate.
  runFrames(app, 15, 30.0);
  app.setTimeScale(0.0F);
  label.text.clear();
  runFrames(app, 30, 30.0);
  EXPECT_EQ(label.text, "") << "no figure while paused";
  app.setTimeScale(1.0F);
  // For example, 15 running and 30 paused frames make 45 frames in 1.5 s of real time, which is
  // 30. Dividing them by the 0.5 s of game time would show 90.
  runFrames(app, 15, 30.0);
  EXPECT_EQ(label.text, "30 fps");
}

TEST(InputVerbPhrase, NamesTheDeviceLastPressedAndSpeaksToTheMouseBeforeAnyPress) {
  App app;
  engine::GameObject& o = app.createObject("Hint");
  o.addComponent<engine::Label>("");
  auto& phrase = o.addComponent<LocalizedLabel>("start");
  // The order of the phrases is touch, mouse, keyboard, controller, as the steps below confirm.
  o.addComponent<InputVerbPhrase>().phrases = {"tap", "click", "keys", "pad"};
  struct Step {
    const char* what;
    void (*press)(engine::Input&);
    const char* phrase;
  };
  // The steps share one app and nothing is released between them, so each press must win over the
  // devices used before it. The mouse comes last to show that "click" returns after a press, not
  // just as the default.
  const Step steps[] = {
      {"nothing yet", [](engine::Input&) {}, "click"},
      {"a key", [](engine::Input& in) { in.keyPressed(engine::Key::Enter); }, "keys"},
      {"a finger",
       [](engine::Input& in) {
         in.touchBegan(0, {1.0F, 1.0F});
       },
       "tap"},
      {"a controller", [](engine::Input& in) { in.gamepadButtonPressed(engine::GamepadButton::A); }, "pad"},
      {"the mouse",
       [](engine::Input& in) {
         in.mousePressed(0, {1.0F, 1.0F});
       },
       "click"},
  };
  for (const Step& s : steps) {
    s.press(app.input());
    runFrames(app, 1);
    EXPECT_EQ(phrase.phrase, s.phrase) << s.what;
  }
}

// ---- the F3 overlay ----

class Overlay : public ::testing::Test {
 protected:
  // The frame after the release lets the game see the key up, so that a following press of the
  // same key counts as a new one.
  void press(engine::Key k) {
    game.app().input().keyPressed(k);
    game.frames(1);
    game.app().input().keyReleased(k);
    game.frames(1);
  }
  // Looked up afresh on each call, so no pointer is held across a scene load. It is null when no
  // overlay exists, hence the ASSERT_NE before the first use.
  FpsOverlay* overlay() { return game.app().findObjectOfType<FpsOverlay>(); }
  // The test framework builds a new fixture for each test, so a choice stored by one test does not
  // reach the next.
  test::GameApp game;
};

TEST_F(Overlay, F3TogglesTheCounterInMenusAndRunsAndTheRecordKeepsTheChoice) {
  game.load("StartUpLoading");
  game.frames(2);
  ASSERT_NE(overlay(), nullptr);
  EXPECT_FALSE(overlay()->shown()) << "off on a fresh store";
  press(engine::Key::F3);
  EXPECT_TRUE(overlay()->shown());
  EXPECT_EQ(game.store().getText(FpsOverlay::kRecordKey), "YES");
  game.frames(40);
  const auto* text = game.app().find("FpsText");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->getComponent<engine::Label>()->text, "60 fps");

  // Kept across scene loads, one overlay only.
  game.load("Game2");
  game.frames(2);
  EXPECT_TRUE(overlay()->shown());
  int overlays = 0;
  // The comparison adds 1 for each persistent root carrying an overlay. An extra one created by
  // the second load would raise the sum to 2.
  for (engine::GameObject* r : game.app().persistentRoots()) overlays += r->getComponent<FpsOverlay>() != nullptr;
  EXPECT_EQ(overlays, 1);
  press(engine::Key::F3);
  EXPECT_FALSE(overlay()->shown());
  EXPECT_EQ(game.store().getText(FpsOverlay::kRecordKey), "NO");
}

TEST_F(Overlay, AShownCounterInTheRecordsShowsFromTheFirstSceneOn) {
  // The record is written before the first load, and F3 is never pressed here, so only the stored
  // "YES" can switch the counter on.
  game.store().setText(FpsOverlay::kRecordKey, "YES");
  game.load("StartUpLoading");
  game.frames(1);
  ASSERT_NE(overlay(), nullptr);
  EXPECT_TRUE(overlay()->shown()) << "a restart keeps the counter the player switched on";
}

}  // namespace
