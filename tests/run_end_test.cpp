// The end of a run in the run scene: the score and its booking, the 0.8 s before a popup, the
// save-me offer with a fake rewarded video (countdown, video, continue), the game-over popup,
// pause and resume, restart and leaving, and the run's part of the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "game/menus/loading_screen.h"
#include "game/menus/ui_manager.h"
#include "game/player/jump_script.h"
#include "game/run_interface/high_score_script.h"
#include "game/run_interface/pop_up_script.h"
#include "game/run_interface/rewarded_video.h"
#include "game/run_interface/save_me_script.h"
#include "game/run_interface/score_script.h"
#include "game/scenes/plain_tile.h"
#include "game/services/orvik_memory_handler.h"
#include "game/track/object_pool.h"
#include "game/track/tile_anatomy.h"
#include "game/track/tile_components.h"
#include "game_test_support.h"
#include "platform/network.h"

namespace {

using engine::GameObject;

// Stands in for the ad glue: a video is ready while `loaded`; showing it only counts.
class FakeRewardedVideo : public engine::ComponentOf<FakeRewardedVideo>, public RewardedVideoSource {
 public:
  bool loaded = true;
  // Starts at zero, so 1 after a click proves that the click reached the video, and 0 that it was
  // refused.
  int shows = 0;
  bool IsReadyRewarded() const override { return loaded; }
  // Nothing is called back when the video ends: a test plays that part itself through
  // checkSaveMe() or rewardedVideoAbandoned(). Clearing `loaded` uses the video up, so a second
  // hit in the same test finds none ready.
  void ShowRewardedVideo() override {
    ++shows;
    loaded = false;
  }
};

class RunEnd : public ::testing::Test {
 protected:
  // Loads the run scene, plays one frame and only then fetches the scripts through their static
  // instances. A failed assertion here makes gtest skip the test body, so the tests use the three
  // pointers without checking them.
  void SetUp() override {
    platform::Network::setOnline(true);
    // The lambda holds `this`, so the sink must not outlive the fixture. Lines are copied into
    // strings because a string_view does not own its text.
    engine::setLogSink([this](std::string_view line) { logs.emplace_back(line); });
    game.load("Game2");
    game.frames(1);
    js = JumpScript::Instance();
    popups = PopUPScript::Instance();
    ui = UIManager::instance;
    ASSERT_TRUE(js && popups && ui);
  }
  void TearDown() override {
    // `logs` is declared after `game` and so destroyed before it. The sink has to be gone by then,
    // or a line logged while the app shuts down would be written to a dead vector.
    engine::setLogSink({});
    platform::Network::setOnline(true);
  }

  // Call it before the hit in a test that wants the save-me offer; without it the run goes
  // straight to the game-over popup. The returned reference belongs to the app's object.
  FakeRewardedVideo& addVideo() { return game.app().createObject("RewardedVideo").addComponent<FakeRewardedVideo>(); }

  // A real hit: a plain cube of a pooled tile, in the runner's lane just ahead of it.
  // `eachFrame` runs before every frame until the hit is found.
  void hitCube(const std::function<void()>& eachFrame = {}) {
    // Subtracting the cube's own offset puts cube 0 at z 2.5 wherever it sits in the tile: with an
    // offset of 4 the tile would go to -1.5 and the cube to -1.5 + 4 = 2.5.
    GameObject* tile = ObjectPoolManager::Spawn(PoolType::Box_0, {0.0F, 0.0F, 2.5F - game::scenes::kCubeZ[0]});
    ASSERT_NE(tile, nullptr);
    // The coin is hidden so that the runner cannot pick it up: the tests compare coin totals
    // exactly. Of the cubes just number 0 stays, the one placed in the lane below.
    game::coinOf(*tile)->setActive(false);
    for (int k = 0; k < game::kCubeCount; ++k) game::cubeOf(*tile, k)->setActive(k == 0);
    GameObject& cube = *game::cubeOf(*tile, 0);
    cube.getComponent<engine::MeshRenderer>()->setEnabled(true);
    game::dropPartOf(cube)->setActive(false);
    game::risePartOf(cube)->setActive(false);
    // Taking x from the runner makes the hit work in whichever lane it is.
    cube.transform().setLocalPosition({js->transform().position().x, 0.28F, game::scenes::kCubeZ[0]});
    // Stops in the very frame that ends the run, so a caller can count the wait from there. The
    // limit of 30 frames turns a missed cube into a failure instead of an endless loop.
    for (int f = 0; f < 30 && !js->isGameOver; ++f) {
      if (eachFrame) eachFrame();
      game.frames(1);
    }
    // A fatal assertion in a helper leaves the helper alone; the calling test still runs on to its
    // own checks.
    ASSERT_TRUE(js->isGameOver) << "the cube reached the runner";
  }
  // Frames until the named popup opens (trace), at most `limit`; the count, or -1.
  int framesUntil(const char* popup, int limit) {
    const std::string needle = std::string("\"ev\":\"popup\",\"name\":\"") + popup + "\",\"open\":true";
    // Openings already in the trace are counted first, so just a new one ends the wait. A popup
    // that opened before the call therefore gives -1, and one that opens in the first frame played
    // gives 1.
    const std::size_t before = game.lines(needle).size();
    for (int f = 1; f <= limit; ++f) {
      game.frames(1);
      if (game.lines(needle).size() > before) return f;
    }
    return -1;
  }
  // Plays one frame with the key down. The release comes after that frame, so the game sees it in
  // the next one, and two calls in a row are two separate presses.
  void press(engine::Key k) {
    game.app().input().keyPressed(k);
    game.frames(1);
    game.app().input().keyReleased(k);
  }
  std::string labelText(const char* name) {
    GameObject* o = game.app().find(name);
    auto* l = o ? o->getComponent<engine::Label>() : nullptr;
    return l ? l->text : "<none>";
  }
  bool saveMeUp() const { return popups->SaveMEPop->activeSelf(); }
  bool logged(const std::string& prefix) const {
    // rfind with position 0 can match nowhere but at the start of the line, which makes this a
    // starts-with test.
    return std::any_of(logs.begin(), logs.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }
  std::size_t count(const std::string& needle) { return game.lines(needle).size(); }

  test::GameApp game;
  std::vector<std::string> logs;
  // These three are borrowed from the scene that SetUp loads, not owned. After a change of scene a
  // test has to go through UIManager::instance again, as the leaving and restart tests do.
  JumpScript* js = nullptr;
  PopUPScript* popups = nullptr;
  UIManager* ui = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Score

TEST_F(RunEnd, TheScoreStandsStillWhilePausedAndOnceTheRunIsOver) {
  game.frames(10);
  int s = ScoreScript::score;
  game.frames(20);
  EXPECT_EQ(ScoreScript::score, s + 20);
  // The text is written before the frame's point is added: with the score at 31 after a frame, the
  // label reads 30. The high-score test takes its final score as `score - 1` for the same reason.
  EXPECT_EQ(labelText("ScoreText"), std::to_string(ScoreScript::score - 1)) << "the label trails the after-frame point";

  press(engine::Key::P);
  // Read after the frame that press() plays, so whatever that frame still added is already in `s`.
  s = ScoreScript::score;
  game.frames(30);
  EXPECT_EQ(ScoreScript::score, s) << "paused";
  press(engine::Key::P);
  EXPECT_EQ(ScoreScript::score, s) << "the pause popup is still up in the resume's frame";
  game.frames(1);
  EXPECT_EQ(ScoreScript::score, s + 1);

  js->coin = 4;
  game.frames(1);
  EXPECT_EQ(labelText("CoinText"), "4");
  hitCube();
  // Read after the hit, so just the frames that follow the end of the run are measured.
  s = ScoreScript::score;
  game.frames(60);
  EXPECT_EQ(ScoreScript::score, s) << "over";
}

// The score keeper alone, with a controller of the test's own whose flags the table sets.
struct PointsCase {
  const char* name;
  // A pointer to member lets a table row name the flag to raise; a row with null in both columns
  // leaves the flags as they are.
  bool JumpScript::*runFlag;  // null: none
  bool UIManager::*uiFlag;    // null: none
  int perFrame;
};

class Points : public ::testing::TestWithParam<PointsCase> {
 protected:
  test::GameApp game;
};

TEST_P(Points, OnePointAFrameFiveInAPowerModeNoneUnderAPopupOrAfterTheEnd) {
  const PointsCase& c = GetParam();
  engine::App& app = game.app();
  UIManager& ui = app.createObject("UIManager").addComponent<UIManager>();
  JumpScript& js = app.createObject("Player").addComponent<JumpScript>();
  app.createObject("ScoreBoard").addComponent<ScoreScript>();
  game.frames(2);
  if (c.runFlag) js.*(c.runFlag) = true;
  if (c.uiFlag) ui.*(c.uiFlag) = true;
  // The score is static, so the test measures the gain from here and not the absolute value. Wing
  // mode has to bring 10 * 5 = 50 points, plain running 10, and a finished run 0.
  const int before = ScoreScript::score;
  game.frames(10);
  EXPECT_EQ(ScoreScript::score - before, 10 * c.perFrame);
}

// gtest finds this overload by argument lookup and prints the row's name in a failure instead of
// its raw bytes.
void PrintTo(const PointsCase& c, std::ostream* os) { *os << c.name; }
// Blinking is in the table to show that it is not a power mode and stays at one point. JumpScript
// and UIManager have an isGameOver flag each, and either one alone must stop the score.
INSTANTIATE_TEST_SUITE_P(Table, Points,
                         ::testing::Values(PointsCase{"Running", nullptr, nullptr, 1},
                                           PointsCase{"Wing", &JumpScript::wingPowerBool, nullptr, 5},
                                           PointsCase{"Boost", &JumpScript::doubleTapBool, nullptr, 5},
                                           PointsCase{"Blink", &JumpScript::BlinkBool, nullptr, 1},
                                           PointsCase{"RunOver", &JumpScript::isGameOver, nullptr, 0},
                                           PointsCase{"PausePopup", nullptr, &UIManager::isGamePause, 0},
                                           PointsCase{"GameOverPopup", nullptr, &UIManager::isGameOver, 0}),
                         [](const auto& tc) { return std::string(tc.param.name); });

struct HighScoreCase {
  const char* name;
  // With a final score of 300, -5 means an old record of 295 and 1 means 301.
  int oldHigh;  // relative to the final score
  // The stored record once the run is booked, also relative to the final score: 0 means the run's
  // own 300 was stored, 1 that the old 301 stayed.
  int recordAfter;
  bool celebrates;
};

// RunEnd is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class HighScore : public RunEnd, public ::testing::WithParamInterface<HighScoreCase> {};

TEST_P(HighScore, TheRecordAndTheCelebrationFollowTheFinalScore) {
  const HighScoreCase& c = GetParam();
  constexpr int kFinal = 300;
  // The old record and balance have to be stored before the popup opens, because that is when the
  // run is compared and booked.
  OrvikMemoryHandler::SetHighScore(kFinal + c.oldHigh);
  OrvikMemoryHandler::SetTotalCoins(10);
  js->coin = 3;
  // Held at kFinal + 1 until the hit: the frame that finds it adds no point, so the final score
  // (the last one shown) is kFinal whatever the frame the hit comes in.
  hitCube([] { ScoreScript::score = kFinal + 1; });
  const int final = ScoreScript::score - 1;
  ASSERT_EQ(final, kFinal);
  // The limit of 60 frames leaves room for the 0.8 s wait, which is 48 frames.
  ASSERT_GE(framesUntil("gameover", 60), 0);
  game.frames(2);
  EXPECT_EQ(OrvikMemoryHandler::GetHighScore(), final + c.recordAfter);
  auto* party = game.app().find("HighScoreEffect")->getComponent<HighScoreScript>();
  EXPECT_EQ(party->played(), c.celebrates);
  auto* image = game.app().find(HighScoreScript::kImageName)->getComponent<engine::Animator>();
  EXPECT_EQ(image->isInState("Show"), c.celebrates);
  EXPECT_EQ(game.app().find("HighScoreEffect")->getComponent<engine::ParticleSystem>()->isPlaying(), c.celebrates);
  // The popup's labels and the coin balance, booked once.
  EXPECT_EQ(labelText("GameOverCurrentScore"), std::to_string(final));
  EXPECT_EQ(labelText("GameOverTotalCoin"), "3");
  EXPECT_EQ(labelText("GameOverHighScore"), std::to_string(OrvikMemoryHandler::GetHighScore()));
  // Two more seconds with the popup open would show a booking made twice: 10 + 3 is 13 once, but
  // 16 the second time.
  game.frames(120);
  EXPECT_EQ(OrvikMemoryHandler::GetTotalCoins(), 13);
  EXPECT_EQ(party->played(), c.celebrates) << "at most once";
  EXPECT_EQ(count("\"ev\":\"newbest\""), c.celebrates ? 1u : 0u);
}

void PrintTo(const HighScoreCase& c, std::ostream* os) { *os << c.name; }
// "Equal" marks the border: reaching the old record is not beating it, so there is no celebration
// and no newbest line.
INSTANTIATE_TEST_SUITE_P(Table, HighScore,
                         ::testing::Values(HighScoreCase{"Above", -5, 0, true}, HighScoreCase{"Equal", 0, 0, false},
                                           HighScoreCase{"Below", 1, 1, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---------------------------------------------------------------------------------------------
// The game over without an offer

TEST_F(RunEnd, WithoutAVideoTheGameOverPopupOpens0Point8SecondsAfterAHit) {
  // Starting at 2 makes both later checks tell something: the hit must leave the 2 alone, and the
  // popup must bring it to 0. From 0 the reset could not be seen.
  OrvikMemoryHandler::SetGameOverCounter(2);
  hitCube();
  EXPECT_EQ(count("\"ev\":\"gameover\",\"cause\":\"cube\""), 1u);
  EXPECT_EQ(OrvikMemoryHandler::GetGameOverCounter(), 2) << "the offer is still pending at the hit";
  EXPECT_EQ(OrvikMemoryHandler::getGameLaunched(), "");
  const int waited = framesUntil("gameover", 60);
  // 0.8 s at 60 frames a second: 48 frames, give or take the one in which the hit was found.
  EXPECT_GE(waited, 46);
  EXPECT_LE(waited, 49);
  EXPECT_EQ(OrvikMemoryHandler::getGameLaunched(), "YES");
  EXPECT_EQ(OrvikMemoryHandler::GetGameOverCounter(), 0) << "the first game-over popup of the run resets it";
  EXPECT_TRUE(logged("============    show ads"));
  EXPECT_TRUE(ui->isGameOver);
  EXPECT_FALSE(PopUPScript::showSaveMeBool);
  EXPECT_FALSE(saveMeUp());
  EXPECT_EQ(count("\"ev\":\"popup\",\"name\":\"saveme\""), 0u);
  EXPECT_EQ(count("\"op\":\"StopIngameMusic\""), 2u) << "once at the start of the run, once now";
  EXPECT_EQ(std::string(popups->shownPopup()), "gameover");
}

TEST_F(RunEnd, OfflineTheOfferIsNotMadeThoughAVideoIsReady) {
  addVideo();
  // The video is ready here, so the lost connection is the one thing that can hold the offer back.
  platform::Network::setOnline(false);
  hitCube();
  EXPECT_GE(framesUntil("gameover", 60), 0);
  EXPECT_EQ(count("\"ev\":\"popup\",\"name\":\"saveme\""), 0u);
}

TEST_F(RunEnd, ThePauseButtonDoesNothingButItsClickOnceTheRunIsOver) {
  hitCube();
  const std::size_t clicks = count("OnbuttonClick");
  press(engine::Key::P);
  // A pause would have set the time scale to 0, which would also stop the wait for the game-over
  // popup.
  EXPECT_EQ(game.app().time().timeScale, 1.0F);
  EXPECT_FALSE(ui->isGamePause);
  EXPECT_EQ(count("OnbuttonClick"), clicks + 1);
  EXPECT_EQ(count("\"name\":\"pause\",\"open\":true"), 0u);
}

// ---------------------------------------------------------------------------------------------
// The save-me offer

TEST_F(RunEnd, TheOfferCountsDownFiveSecondsThenTheGameOverPopupOpens) {
  addVideo();
  OrvikMemoryHandler::SetTotalCoins(20);
  js->coin = 5;
  hitCube();
  ASSERT_GE(framesUntil("saveme", 60), 0);
  // The opening text has a leading space that the countdown's own texts lack, so the list
  // collected below starts at "5" and not " 5".
  EXPECT_EQ(labelText("SaveMeTimer"), " 5") << "set when the offer opens";
  std::vector<std::string> shown;
  std::vector<int> lasted;  // frames each text was up
  int frames = 0;
  // Five seconds are 300 frames; the cap of 400 makes a countdown that hangs fail the checks below
  // instead of looping forever.
  while (saveMeUp() && frames < 400) {
    game.frames(1);
    ++frames;
    // Leaves before the label is read: in the frame that closes the popup there is no countdown
    // text to record, and a reading would spoil the list.
    if (!saveMeUp()) break;
    const std::string t = labelText("SaveMeTimer");
    // A new text opens a new entry in both vectors, so `lasted[i]` is the number of frames that
    // `shown[i]` was up.
    if (shown.empty() || shown.back() != t) {
      shown.push_back(t);
      lasted.push_back(0);
    }
    ++lasted.back();
    EXPECT_EQ(OrvikMemoryHandler::GetTotalCoins(), 20) << "nothing is booked while the offer is up";
    EXPECT_FALSE(game.app().find("HighScoreEffect")->getComponent<HighScoreScript>()->played());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
  // Rounded to the nearest second: "5" and "0" are up half a second, the others a whole one.
  ASSERT_EQ(lasted.size(), 6u);
  EXPECT_NEAR(lasted[0], 30, 1);
  EXPECT_NEAR(lasted[2], 60, 1);
  EXPECT_NEAR(lasted[5], 30, 1);
  // Half a second for "5", four whole seconds and half a second for "0" make 5 s, or 300 frames;
  // the range leaves a little room for the frames in which the popup opens and closes.
  EXPECT_GE(frames, 299);
  EXPECT_LE(frames, 302);
  EXPECT_TRUE(logged("======  time Over     1"));
  EXPECT_EQ(SaveMEScript::timer, 0.0F) << "the track may lay tiles again";
  game.frames(2);
  EXPECT_TRUE(ui->isGameOver);
  EXPECT_EQ(OrvikMemoryHandler::GetGameOverCounter(), 0);
  // The 20 coins of before plus the 5 of the run, booked now that the offer has lapsed.
  EXPECT_EQ(OrvikMemoryHandler::GetTotalCoins(), 25);
}

TEST_F(RunEnd, TheVideoFreezesTheOfferAndTheContinueRevivesTheRunner) {
  FakeRewardedVideo& video = addVideo();
  hitCube();
  ASSERT_TRUE(js->CubeBlastBool);
  // The blast object has to exist now, or finding it gone after the continue would prove nothing.
  ASSERT_NE(game.app().findWithTag("BlastCube"), nullptr);
  ASSERT_GE(framesUntil("saveme", 60), 0);
  // Lets a second of the offer pass, so the frozen timer below is one that had been running and
  // not the starting value.
  game.frames(60);
  game.app().click("WatchVideoButton");
  EXPECT_EQ(video.shows, 1);
  EXPECT_TRUE(PopUPScript::rewardBool);
  const float left = SaveMEScript::timer;
  const std::string label = labelText("SaveMeTimer");
  // 600 frames are 10 s, twice the whole offer. A timer that kept running would have closed the
  // popup by now.
  game.frames(600);  // the video plays, longer than the offer
  EXPECT_EQ(SaveMEScript::timer, left);
  EXPECT_EQ(labelText("SaveMeTimer"), label);
  EXPECT_TRUE(saveMeUp());
  EXPECT_FALSE(ui->isGameOver) << "no game-over popup during the video";

  const int score = ScoreScript::score;
  const std::size_t plays = count("\"op\":\"IngameMusicPLay\"");
  js->coin = 6;
  ui->rewardVideoClose = true;
  // No frame is played between this call and the checks after it, so the whole revival, from the
  // flags to the body's place, has to happen inside checkSaveMe().
  popups->checkSaveMe();  // what the glue does when the video closes
  EXPECT_FALSE(js->isGameOver);
  EXPECT_FALSE(saveMeUp());
  EXPECT_FALSE(PopUPScript::showSaveMeBool);
  EXPECT_FALSE(PopUPScript::rewardBool);
  EXPECT_EQ(PopUPScript::popUptime, 0.0F);
  EXPECT_EQ(js->rb->gameObject().transform().position(), glm::vec3(0.0F, 1.0F, 0.98F));
  // Not kinematic and under gravity: the physics moves the body again after the crash.
  EXPECT_FALSE(js->rb->isKinematic());
  EXPECT_TRUE(js->rb->useGravity());
  EXPECT_TRUE(js->BlinkBool);
  EXPECT_TRUE(js->center && !js->left && !js->right);
  // The body is set down at y 1, above its standing height, so it counts as being in a jump until
  // it lands.
  EXPECT_TRUE(js->isJumping);
  EXPECT_FALSE(js->CubeBlastBool);
  EXPECT_EQ(game.app().findWithTag("BlastCube"), nullptr) << "the blast object is gone";
  EXPECT_EQ(count("\"op\":\"IngameMusicPLay\""), plays + 1) << "the music starts again";
  game.frames(30);
  EXPECT_FALSE(js->isGameOver) << "blinking: harmless";
  EXPECT_GT(ScoreScript::score, score) << "the score goes on from where it stopped";
  EXPECT_EQ(js->coin, 6);
}

TEST_F(RunEnd, AVideoThatDiesUnclosedEndsTheOfferWithoutAReward) {
  addVideo();
  hitCube();
  ASSERT_GE(framesUntil("saveme", 60), 0);
  game.app().click("WatchVideoButton");
  game.frames(120);
  EXPECT_FALSE(ui->isGameOver) << "waiting for the video";
  // What the glue does when the video's activity dies: the shown video is used up, so the run
  // goes on to its game-over popup.
  popups->rewardedVideoAbandoned();
  // Five frames are far fewer than the 48 that follow a hit: once the offer is given up, the popup
  // opens without a second 0.8 s wait.
  EXPECT_GE(framesUntil("gameover", 5), 0);
  EXPECT_TRUE(js->isGameOver);
  EXPECT_FALSE(saveMeUp());
}

TEST_F(RunEnd, ARunEndedTwiceOffersOnceAndBooksItsCoinsOnce) {
  addVideo();
  OrvikMemoryHandler::SetTotalCoins(100);
  OrvikMemoryHandler::SetGameOverCounter(0);
  js->coin = 7;
  hitCube();
  ASSERT_GE(framesUntil("saveme", 60), 0);
  // The click also uses up the fake video, so none is ready when the run ends for the second time.
  game.app().click("WatchVideoButton");
  popups->checkSaveMe();
  EXPECT_EQ(OrvikMemoryHandler::GetTotalCoins(), 100);
  // Let the blink run out, take more coins, end again: no offer now, the game-over popup.
  for (int f = 0; f < 240 && js->BlinkBool; ++f) game.frames(1);
  ASSERT_FALSE(js->BlinkBool);
  js->coin = 12;
  hitCube();
  EXPECT_EQ(OrvikMemoryHandler::GetGameOverCounter(), 1) << "the offer was used: this end counts";
  EXPECT_GE(framesUntil("gameover", 60), 0);
  EXPECT_EQ(count("\"ev\":\"popup\",\"name\":\"saveme\",\"open\":true"), 1u);
  game.frames(120);
  // The coin count is the run's running total, so the second end books 12 and not 7 + 12: 100 + 12
  // = 112. An early booking of the 7 would give 119.
  EXPECT_EQ(OrvikMemoryHandler::GetTotalCoins(), 112) << "all coins of the run, once";
  EXPECT_EQ(labelText("GameOverTotalCoin"), "12");
}

TEST_F(RunEnd, TheVideoButtonWithoutAVideoClearsTheAlertAndTheOfferCloses) {
  FakeRewardedVideo& video = addVideo();
  hitCube();
  ASSERT_GE(framesUntil("saveme", 60), 0);
  GameObject* alert = game.app().find(PopUPScript::kAlertName);
  ASSERT_NE(alert, nullptr) << "on the save-me popup, active while the button can be pressed";
  auto* text = alert->getComponent<engine::Label>();
  // A known text is put in first, so that an empty label afterwards shows that the click cleared
  // it.
  text->text = "x";
  // Taken away between frames: the popup is still open at the click, as the script has had no
  // frame in which to notice.
  video.loaded = false;  // the video went away meanwhile
  game.app().click("WatchVideoButton");
  EXPECT_EQ(text->text, "");
  EXPECT_EQ(video.shows, 0);
  EXPECT_FALSE(PopUPScript::rewardBool);
  // The offer is made only while a video is ready: it closes at the next frame.
  game.frames(1);
  EXPECT_FALSE(saveMeUp());
  EXPECT_TRUE(ui->isGameOver);
}

// ---------------------------------------------------------------------------------------------
// Pause

TEST_F(RunEnd, PauseAndResumeByKeyAndButton) {
  game.frames(20);
  // Both ways run in the same scene, so the second pass also checks that the first resume put
  // everything back.
  for (bool byKey : {true, false}) {
    SCOPED_TRACE(byKey ? "P key" : "pause button");
    // The key needs a frame to be seen and the click acts at once, yet the checks below expect the
    // same state after either.
    auto pauseButton = [&] {
      if (byKey) {
        press(engine::Key::P);
      } else {
        game.app().click("PauseButton");  // between frames, as the script's click is
      }
    };
    // The two counts stay apart because "UnmuteIngameMusic" has a small m and so does not contain
    // "MuteIngameMusic".
    const std::size_t mutes = count("MuteIngameMusic");
    const std::size_t unmutes = count("UnmuteIngameMusic");
    pauseButton();
    EXPECT_EQ(game.app().time().timeScale, 0.0F);
    EXPECT_TRUE(ui->isGamePause);
    EXPECT_EQ(ui->doublePressInt, 1);
    EXPECT_EQ(count("MuteIngameMusic"), mutes + 1);
    EXPECT_EQ(std::string(popups->shownPopup()), "pause");
    const float z = js->transform().position().z;
    GameObject* resume = game.app().find("ResumeButton");
    ASSERT_NE(resume, nullptr);
    game.frames(30);
    EXPECT_EQ(js->transform().position().z, z);
    pauseButton();
    EXPECT_EQ(game.app().time().timeScale, 1.0F);
    EXPECT_EQ(count("UnmuteIngameMusic"), unmutes) << "the music comes back a frame later";
    EXPECT_TRUE(ui->isGamePause);
    game.frames(1);
    EXPECT_EQ(count("UnmuteIngameMusic"), unmutes + 1);
    EXPECT_FALSE(ui->isGamePause);
    EXPECT_EQ(ui->doublePressInt, 0);
    EXPECT_EQ(std::string(popups->shownPopup()), "none");
    EXPECT_EQ(game.app().find("ResumeButton"), nullptr) << "hidden";
  }
}

// ---------------------------------------------------------------------------------------------
// Leaving

TEST_F(RunEnd, LeavingTearsTheRunDownAndOpensTheMainMenuWithTheTargetPassedOn) {
  hitCube();
  ASSERT_GE(framesUntil("gameover", 60), 0);
  const std::size_t stops = count("StopIngameMusic");
  // Set to 1 by hand so that the reset to 0 on leaving can be seen.
  UIManager::instance->doublePressInt = 1;
  game.app().click("MenuButton");
  // Checked straight after the click with no frame played, while the scene change is still to
  // come.
  EXPECT_TRUE(ObjectPoolManager::Instance().objectsPool.empty()) << "the pools are forgotten before the scene goes";
  EXPECT_EQ(count("StopIngameMusic"), stops + 1);
  EXPECT_EQ(UIManager::instance->doublePressInt, 0);
  // The menu is not opened directly: its name is left in this static for the loading scene, which
  // is why the active scene below is "StartUpLoading".
  EXPECT_EQ(LoadingScreen::loadSceneName, PopUPScript::kMenuSceneName);
  game.frames(2);
  EXPECT_EQ(game.app().activeSceneName(), "StartUpLoading");
  EXPECT_TRUE(UIManager::instance->rewardVideoClose);
}

TEST_F(RunEnd, RestartFromThePausePopupRunsAgainAtFullSpeed) {
  game.frames(10);
  press(engine::Key::P);
  ASSERT_EQ(game.app().time().timeScale, 0.0F);
  game.app().click("PauseRestartButton");
  game.frames(2);
  // One line comes from the load in SetUp, the other from the restart.
  EXPECT_EQ(count("\"ev\":\"scene\",\"name\":\"Game2\""), 2u);
  // The pause had set the time scale to 0, so the restart has to put it back, or the new run would
  // stand still.
  EXPECT_EQ(game.app().time().timeScale, 1.0F);
  EXPECT_FALSE(UIManager::instance->isGamePause);
  const int s = ScoreScript::score;
  game.frames(10);
  EXPECT_EQ(ScoreScript::score, s + 10);
}

// ---------------------------------------------------------------------------------------------
// The trace

TEST_F(RunEnd, TheFrameLineCarriesScorePopupAndTimer) {
  addVideo();
  hitCube();
  ASSERT_GE(framesUntil("saveme", 60), 0);
  game.frames(30);
  const auto frameLines = game.lines("\"run\":{");
  ASSERT_FALSE(frameLines.empty());
  const std::string& last = frameLines.back();
  EXPECT_NE(last.find("\"popup\":\"saveme\""), std::string::npos) << last;
  EXPECT_NE(last.find("\"score\":" + std::to_string(ScoreScript::score)), std::string::npos) << last;
  const auto at = last.find("\"saveMeTimer\":");
  ASSERT_NE(at, std::string::npos);
  // 14 is the length of the key with its two quotes and colon. stod stops at the first character
  // that is not part of the number, so the rest of the line does no harm. Half a second into the
  // offer the value should be near 4.5.
  const double timer = std::stod(last.substr(at + 14));
  EXPECT_GT(timer, 3.0);
  EXPECT_LT(timer, 5.0);
}

}  // namespace
