// The scenes a player walks around a run: the intro, the main menu, the roster, the loading
// screen and the back key in each, driven headless through the real scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "game/menus/character_selection.h"
#include "game/menus/loading_screen.h"
#include "game/menus/menu_items_script.h"
#include "game/menus/scene_intro.h"
#include "game/menus/ui_manager.h"
#include "game/run_interface/pop_up_script.h"
#include "game/run_interface/save_me_script.h"
#include "game/services/audio_manager.h"
#include "game/services/orvik_memory_handler.h"
#include "game/track/object_pool.h"
#include "game_test_support.h"
#include "platform/data_dir.h"
#include "platform/localization.h"
#include "platform/video_clip.h"

namespace {

// The log lines of a test, as the runner would write them to the trace.
struct Logs {
  std::vector<std::string> lines;
  // The sink holds this object's address, which is why copying is deleted: a copy would not
  // receive any lines, and its destructor would remove the sink of the original.
  Logs() {
    engine::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  // The sink must go before the vector does, or a later log line would be appended to a destroyed
  // object.
  ~Logs() { engine::setLogSink({}); }
  Logs(const Logs&) = delete;
  Logs& operator=(const Logs&) = delete;
  // Matches whole lines, so a longer line that merely contains the text is not counted.
  std::size_t count(const std::string& text) const {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), text));
  }
};

// The words are added before a test loads its first scene, so captions can be translated from the
// start. Since logs is declared after game, it is destroyed first and the sink is gone before the
// app shuts down.
class Menus : public ::testing::Test {
 protected:
  Menus() {
    auto& l = game.app().addSystem(std::make_unique<platform::Localization>(platform::dataDir() / "locale"));
    l.setLanguage("English");
  }
  test::GameApp game;
  Logs logs;
  // A complete press takes two frames: one that sees the key go down and one after its release.
  // Without the release, a second call would not be a new press.
  void back() {
    game.app().input().keyPressed(engine::Key::Escape);
    game.frames(1);
    game.app().input().keyReleased(engine::Key::Escape);
    game.frames(1);
  }
  const std::string& scene() { return game.app().activeSceneName(); }
  std::size_t count(const std::string& needle) { return game.lines(needle).size(); }
  // Loads the main menu and waits out the splash.
  void menuAfterSplash() {
    game.load("StartUpLoading");
    game.frames(1);
    // The two extra frames absorb the cast to int and the frame in which the splash ends: three
    // seconds give 180 + 2 = 182 frames.
    game.frames(static_cast<int>(MenuItemsScript::kSplashSeconds * 60.0F) + 2);
    ASSERT_FALSE(AudioManager::instance->SplashBool);
  }
};

TEST_F(Menus, TheSplashHoldsTheMenuStillForThreeSecondsOncePerAppStart) {
  game.load("StartUpLoading");
  game.frames(1);
  auto* menu = game.app().findObjectOfType<MenuItemsScript>();
  ASSERT_NE(menu, nullptr);
  // Together with the frame before, 171 of the splash's 180 frames have now passed, so it is close
  // to its end but still up.
  game.frames(170);
  EXPECT_TRUE(AudioManager::instance->SplashBool);
  EXPECT_EQ(menu->ringAngle(), 0.0F) << "the ring waits for the splash";
  back();
  EXPECT_EQ(count("\"ev\":\"toast\""), 0u) << "the back key is blocked under the splash";
  // The back press used two frames, so this reaches 1 + 170 + 2 + 12 = 185, just past the 180 of
  // the splash.
  game.frames(12);
  EXPECT_FALSE(AudioManager::instance->SplashBool);
  EXPECT_FALSE(game.app().find("Splash"));
  const float before = menu->ringAngle();
  // Sixty frames make one second, so the difference in angle reads directly as degrees per second.
  game.frames(60);
  EXPECT_NEAR(menu->ringAngle() - before, -45.0F, 0.01F) << "45 degrees a second, turning clockwise";

  // Leaves the menu and returns to it, because a fresh load of the same scene is what could bring
  // the splash back.
  game.app().click("Playbutton");
  game.frames(2);
  ASSERT_EQ(scene(), "PlayerSelection");
  game.app().click("MenuButton");
  game.frames(2);
  ASSERT_EQ(scene(), "StartUpLoading");
  EXPECT_FALSE(AudioManager::instance->SplashBool) << "no second splash";
  EXPECT_FALSE(game.app().find("Splash"));
}

TEST_F(Menus, BackInTheMainMenuClosesAPanelThenHintsThenQuits) {
  menuAfterSplash();
  game.app().click("Helpbutton_1");
  game.frames(1);
  ASSERT_TRUE(game.app().find("Help"));
  EXPECT_TRUE(UIManager::instance->HelpBool);
  back();
  EXPECT_FALSE(game.app().find("Help")) << "back closes the help panel";
  // Closing a panel uses up the press: the exit counter stays at zero, so the next press gives the
  // hint and does not quit.
  EXPECT_EQ(UIManager::instance->doublePressInt, 0);
  EXPECT_EQ(count("\"ev\":\"toast\""), 0u);

  back();
  EXPECT_EQ(count("\"ev\":\"toast\",\"text\":\"Press Back Again to Exit\""), 1u);
  EXPECT_FALSE(game.app().quitRequested());
  // Ten seconds at 60 frames a second: the first press does not expire, and the second one still
  // quits.
  game.frames(600);  // however much later
  back();
  EXPECT_TRUE(game.app().quitRequested());
  EXPECT_TRUE(ObjectPoolManager::Instance().objectsPool.empty());
}

TEST_F(Menus, SwitchesFollowTheirButtonsLookAndKeepTheirRecords) {
  // Written before the menu loads, since its set-up reads the record to choose the button's look.
  // Look 1 means muted and look 0 means on.
  game.store().setText("Orvik_soundMuted", "Muted");
  menuAfterSplash();
  auto* menu = game.app().findObjectOfType<MenuItemsScript>();
  EXPECT_EQ(menu->currentLook("SoundButton"), 1) << "set-up shows the record";
  EXPECT_EQ(menu->currentLook("MusicButton"), 0) << "an empty record counts as on";
  // Counted as a difference, so sounds from before this point do not matter. Three clicks follow
  // but two sounds are expected, because the last name matches no button.
  const std::size_t clicks = count("\"name\":\"OnbuttonClick\"");
  game.app().click("SoundButton");
  EXPECT_EQ(OrvikMemoryHandler::GetSoundMuted(), "UnMuted");
  EXPECT_EQ(menu->currentLook("SoundButton"), 0);
  game.app().click("MusicButton");
  EXPECT_EQ(OrvikMemoryHandler::GetIngameMusicMuted(), "Muted");
  EXPECT_EQ(menu->currentLook("MusicButton"), 1);
  game.app().click("NoSuchThing");
  EXPECT_EQ(count("\"name\":\"OnbuttonClick\""), clicks + 2) << "the click sound comes with every button";
  const auto music = game.lines("\"ev\":\"music\"");
  ASSERT_FALSE(music.empty());
  EXPECT_NE(music.back().find("StartAllMusic"), std::string::npos);
}

TEST_F(Menus, TheSettingsPanelApproachesItsMarkersExponentiallyAndReverses) {
  menuAfterSplash();
  engine::GameObject* panel = game.app().find("SettingPanel");
  // Both ends are read from the scene's marker objects, so moving a marker in the layout does not
  // break the test.
  const float rest = game.app().find("SettingPanelInitPos")->transform().position().x;
  const float open = game.app().find("SettingPanelendPos")->transform().position().x;
  ASSERT_NEAR(panel->transform().position().x, rest, 0.01F);
  game.app().click("SettingButton");
  game.frames(1);
  // One frame covers 10 x 1/60 of the remaining way.
  EXPECT_NEAR(panel->transform().position().x, rest + (open - rest) / 6.0F, 0.05F);
  game.frames(10);
  // Each frame leaves 5/6 of the distance, so after eleven frames the panel has gone about 87 % of
  // the way. It is still moving when the second click turns it round, and the next step is a sixth
  // of the way back from here.
  const float midway = panel->transform().position().x;
  game.app().click("SettingButton");
  game.frames(1);
  EXPECT_NEAR(panel->transform().position().x, midway + (rest - midway) / 6.0F, 0.05F) << "turns back from where it is";
  // By now the remaining distance has shrunk by 5/6 two hundred times, which is far below the
  // tolerance.
  game.frames(200);
  EXPECT_NEAR(panel->transform().position().x, rest, 0.01F);
}

TEST_F(Menus, ALanguageChoiceIsKeptAndRelabelsTheMenuWithinAFrame) {
  menuAfterSplash();
  ASSERT_EQ(game.app().find("Playbutton")->getComponentInChildren<engine::Label>()->text, "PLAY");
  game.app().click("Language_German");
  // The record is written by the click itself, before another frame runs; the captions follow in
  // the next frame.
  EXPECT_EQ(OrvikMemoryHandler::GetLanguageSelected(), "German");
  game.frames(1);
  const auto* caption = game.app().find("Playbutton")->getComponentInChildren<engine::Label>();
  EXPECT_EQ(caption->text, game.app().system<platform::Localization>()->translate("Play"));
  EXPECT_FALSE(caption->text.empty());
}

TEST_F(Menus, TheCarouselSlidesOneCardAtATimeWithItsPrecedenceRules) {
  // The index is static and outlives a scene, so it is set to another card first. Otherwise a
  // leftover zero would pass for a reset.
  CharacterSelection::i = 3;
  game.load("PlayerSelection");
  game.frames(1);
  auto* c = game.app().findObjectOfType<CharacterSelection>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(CharacterSelection::i, 0) << "every visit starts at the first card";
  EXPECT_FALSE(game.app().find("Leftbutton"));
  EXPECT_TRUE(game.app().find("Rightbutton"));
  const auto* strip = game.app().find("CharacterRoot");

  game.app().click("Rightbutton");
  game.frames(61);
  EXPECT_EQ(CharacterSelection::i, 1);
  EXPECT_FALSE(c->sliding());
  // The strip moves opposite to the card it shows, hence the minus sign. Exact equality holds
  // because the slide ends by landing on its target, with no rounding left over.
  EXPECT_EQ(strip->transform().localPosition().x, -static_cast<float>(c->CharacterPositionX[1]))
      << "lands on its target";
  EXPECT_TRUE(game.app().find("Leftbutton"));

  // A previous press during a slide forward is lost; a next press during a slide back takes over.
  game.app().click("Rightbutton");
  // Twenty frames leave the slide under way. The previous press changes nothing, and after 65
  // frames in all the strip has arrived at card 2.
  game.frames(20);
  game.app().click("Leftbutton");
  game.frames(45);
  EXPECT_EQ(CharacterSelection::i, 2);
  // Starts back from card 2 and is overtaken by a next press after twenty frames. The result is
  // card 3, so the interrupted slide had not yet moved the index to 1.
  game.app().click("Leftbutton");
  game.frames(20);
  game.app().click("Rightbutton");
  game.frames(45);
  EXPECT_EQ(CharacterSelection::i, 3);

  for (int k = 0; k < 3; ++k) {
    // Looked up afresh in each round, because the button can no longer be found once the last card
    // is reached. From card 3 one press is enough, and the other rounds find nothing to press.
    if (engine::GameObject* next = game.app().find("Rightbutton")) next->getComponent<engine::Button>()->click();
    game.frames(62);
  }
  EXPECT_EQ(CharacterSelection::i, 4) << "never past the last card";
  EXPECT_FALSE(game.app().find("Rightbutton"));
}

TEST_F(Menus, PlayOpensTheRunThroughTheLoadingScreenWithTheCardOnShow) {
  OrvikMemoryHandler::SetPlayer2Purchased("yes");  // the card on show is owned
  game.load("PlayerSelection");
  game.frames(1);
  game.app().click("Rightbutton");
  game.frames(62);
  game.app().click("PlayButton");
  game.frames(1);
  ASSERT_EQ(scene(), "LoadingScene");
  EXPECT_EQ(LoadingScreen::loadSceneName, "Game2");
  // Starts at one for the frame that opened the loading screen. The limit of 400 lets the test
  // fail instead of looping for ever if the run does not open; two seconds are 120 frames, and the
  // upper bound allows four more.
  int framesToRun = 1;
  while (scene() != "Game2" && framesToRun < 400) {
    game.frames(1);
    ++framesToRun;
  }
  EXPECT_GE(framesToRun, 120) << "two seconds of loading screen";
  EXPECT_LE(framesToRun, 124) << "and then the load itself, a frame or two";
  EXPECT_EQ(logs.count("Loading Screen Scene Name : Game2"), 1u);
  EXPECT_EQ(CharacterSelection::i, 1) << "the run dresses the chosen runner";
}

TEST_F(Menus, BackOnTheRosterReturnsAtOnceAndTheLoadingScreenFallsBackToTheMenu) {
  game.load("PlayerSelection");
  game.frames(2);
  back();
  EXPECT_EQ(scene(), "StartUpLoading");

  // A target that no scene answers to, set by hand because the menus set real ones.
  LoadingScreen::loadSceneName = "NoSuchScene";
  game.load("LoadingScene");
  // The back press brings the total to 32 frames, still within the first second. The 40 frames
  // after it reach 72, past the 60 at which the screen gives up on the target.
  game.frames(30);
  back();
  EXPECT_EQ(scene(), "LoadingScene") << "the back key waits here";
  game.frames(40);
  EXPECT_EQ(scene(), "StartUpLoading") << "after 1 s, an unknown target leads back to the menu";
}

// ---- the back key in a run ----

struct RunBackCase {
  const char* what;
  // Starting value of the counter that countAfter is compared with.
  int pressesBefore;
  bool saveMeUp;
  // Seconds left on the save-me offer; at zero the offer no longer takes the press, even if its
  // popup is up.
  float timer;
  bool gameOver;
  bool pausedInBackground;
  int countAfter;
  // Expected value of startSavemeBool, which is cleared before the press so that true can come
  // from nothing earlier.
  bool offerEnded;
  bool toMenu;
};

class RunBack : public ::testing::TestWithParam<RunBackCase> {};

TEST_P(RunBack, FollowsTheBranchesOfTheCounter) {
  const RunBackCase& k = GetParam();
  test::GameApp game;
  game.load("Game2");
  // The scene gets a few frames to set itself up first, so that its start does not overwrite the
  // state written below.
  game.frames(3);
  UIManager* ui = UIManager::instance;
  ui->doublePressInt = k.pressesBefore;
  ui->isGameOver = k.gameOver;
  // Set in every case, so that finding it false later proves the press cleared it.
  ui->isGamePause = true;
  ui->GamePauseOnbackGround = k.pausedInBackground;
  PopUPScript::showSaveMeBool = k.saveMeUp;
  SaveMEScript::timer = k.timer;
  SaveMEScript::startSavemeBool = false;
  game.app().input().keyPressed(engine::Key::Escape);
  // The key stays down through both frames, yet the counter goes up by one at most: holding it is
  // a single press. The second frame lets a requested scene change take place.
  game.frames(1);
  game.frames(1);
  EXPECT_EQ(ui->doublePressInt, k.countAfter);
  EXPECT_EQ(SaveMEScript::startSavemeBool, k.offerEnded);
  EXPECT_EQ(game.app().activeSceneName(), k.toMenu ? "StartUpLoading" : "Game2");
  if (!k.toMenu) {
    EXPECT_FALSE(ui->isGamePause) << "a press that stays in the run clears the pause flag";
  }
}

// The letter at the start of a name tells the branch taken. A live offer takes the press and
// leaves the counter at 0, while the same offer with no time left is counted like an ordinary
// press, 0 to 1. After the pause button the count goes from 1 to 2 and the offer is left alone. At
// 2, game over leads to the menu with 3, and a return from the background goes back to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunBack,
    ::testing::Values(RunBackCase{"a running run counts only", 0, false, 0.0F, false, false, 1, false, false},
                      RunBackCase{"b the offer ends at once", 0, true, 3.0F, false, false, 0, true, false},
                      RunBackCase{"b no time left falls to c", 0, true, 0.0F, false, false, 1, false, false},
                      RunBackCase{"c game over returns", 0, false, 0.0F, true, false, 0, false, true},
                      RunBackCase{"a after the pause button leaves the offer", 1, true, 3.0F, false, false, 2, false,
                                  false},
                      RunBackCase{"d after two presses on game over", 2, false, 0.0F, true, false, 3, false, true},
                      RunBackCase{"d back from the background resets", 2, false, 0.0F, false, true, 0, false, false}),
    [](const auto& param) {
      // GoogleTest accepts letters, digits and underscores in these names, so "c game over
      // returns" becomes "c_game_over_returns".
      std::string n = param.param.what;
      for (char& ch : n) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return n;
    });

TEST(MenusApp, GoingToTheBackgroundDuringARunPrimesTheCounterUnlessTheOfferIsStillDue) {
  // Each round builds a new app, so nothing from the first pause reaches the second. The pause is
  // noted in both; the counter goes from 0 to 1 just when no offer is due.
  for (const bool offerDue : {false, true}) {
    test::GameApp game;
    game.load("Game2");
    game.frames(3);
    UIManager* ui = UIManager::instance;
    ui->doublePressInt = 0;
    PopUPScript::showSaveMeBool = offerDue;
    game.app().setAppPaused(true);
    EXPECT_TRUE(ui->GamePauseOnbackGround);
    EXPECT_EQ(ui->doublePressInt, offerDue ? 0 : 1);
  }
}

// ---- the intro ----

TEST(MenusIntro, TheBackKeyWaitsAndEnterSkipsTheClip) {
  test::GameApp game;
  Logs logs;
  game.load("Intro");
  game.frames(1);
  const auto* intro = game.app().findObjectOfType<SceneIntro>();
  ASSERT_NE(intro, nullptr);
  ASSERT_NE(intro->vid(), nullptr);
  ASSERT_TRUE(intro->vid()->isValid()) << "the build makes the clip";
  // Held for half a second while the clip is still playing, so the scene can't have ended by
  // itself, and then released before Enter is tried.
  game.app().input().keyPressed(engine::Key::Escape);
  game.frames(30);
  EXPECT_EQ(game.app().activeSceneName(), "Intro") << "the back key does nothing here";
  game.app().input().keyReleased(engine::Key::Escape);
  game.app().input().keyPressed(engine::Key::Enter);
  game.frames(2);
  EXPECT_EQ(game.app().activeSceneName(), "StartUpLoading");
  // Skipping takes the same way out as the clip's own end: the line is logged, and once.
  EXPECT_EQ(logs.count("Video Is Over"), 1u);
}

TEST(MenusIntro, AControllersAButtonSkipsTheClip) {
  test::GameApp game;
  game.load("Intro");
  game.frames(2);
  // B is tried first and released, so that the later change of scene can be put down to A alone.
  game.app().input().gamepadButtonPressed(engine::GamepadButton::B);
  game.frames(2);
  EXPECT_EQ(game.app().activeSceneName(), "Intro") << "B is the back key, ignored here";
  game.app().input().gamepadButtonReleased(engine::GamepadButton::B);
  game.app().input().gamepadButtonPressed(engine::GamepadButton::A);
  game.frames(2);
  EXPECT_EQ(game.app().activeSceneName(), "StartUpLoading");
}
}  // namespace
