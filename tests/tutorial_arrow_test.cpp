// The tutorial arrow of the run: the hint it shows for each state of the three tutorial records,
// the UI manager's left-swipe flag and the power meter; the sequence a new player goes through
// by making the moves; and the picture for the device in hand.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/ui/animator.h"
#include "game/menus/ui_manager.h"
#include "game/player/jump_script.h"
#include "game/run_interface/tutorial_script.h"
#include "game/services/constants.h"
#include "game/services/orvik_memory_handler.h"
#include "game_test_support.h"

namespace {

// Loads the real run scene with chosen tutorial records and watches the arrow object that
// TutorialScript controls. A test writes the records, starts the scene, then changes the power
// meter or sends input, runs some frames and takes a snapshot of the arrow: active or not, picture
// shown or not, animator state. The last test does the same from outside, by running the game's
// binary with a script of moves and reading its trace.
struct Arrow {
  bool active = false;
  bool picture = false;
  std::string state;
};

class Tutorial : public ::testing::Test {
 protected:
  // The records go into the store before the scene loads, so the script finds them from its first
  // frame. A failed ASSERT leaves this helper but not the test that called it.
  void start(const char* right, const char* left, const char* down) {
    game->store().setText(Constants::RightArrowTut, right);
    game->store().setText(Constants::LeftArrowTut, left);
    game->store().setText(Constants::DownArrowTut, down);
    game->load("Game2");
    game->frames(1);
    script = game->app().findObjectOfType<TutorialScript>();
    ASSERT_NE(script, nullptr);
    ASSERT_NE(script->TutArrow.get(), nullptr);
  }
  Arrow arrow() const {
    engine::GameObject* a = script->TutArrow.get();
    Arrow out;
    // The arrow can be out of sight in two ways: Idle switches off just the picture and leaves the
    // object active, while the end of the tutorial makes the object itself inactive.
    out.active = a->activeInHierarchy();
    out.picture = a->getComponent<engine::SpriteRenderer>()->enabled();
    out.state = a->getComponent<engine::Animator>()->currentStateName();
    return out;
  }
  const engine::Sprite* picture() const {
    return script->TutArrow.get()->getComponent<engine::SpriteRenderer>()->sprite.get();
  }
  void key(engine::Key k) {
    game->app().input().keyPressed(k);
    game->frames(1);
    // The key is down for exactly one frame; the release waits for the next frame the caller runs.
    game->app().input().keyReleased(k);
  }
  // Needs the loaded scene's JumpScript, so start() has to come first.
  void meterFull(bool full) { JumpScript::Instance()->ispowerUpBool = full; }

  // Held by pointer so that the table test can destroy one app before it makes the next.
  std::unique_ptr<test::GameApp> game = std::make_unique<test::GameApp>();
  TutorialScript* script = nullptr;
};

TEST_F(Tutorial, EachStateOfTheRecordsTheFlagAndTheMeterShowsItsHint) {
  struct Case {
    const char* name;
    const char* right;
    const char* left;
    const char* down;
    bool leftSwipedThisRun;
    bool meterFull;
    Arrow expected;
  };
  // The rows give the order of the rules. A down record of "NO" ends everything, even with a full
  // meter; then a full meter calls for the down hint; then a pending right record, then a pending
  // left one; with both sides done the picture goes. Only the exact text "NO" counts as done, so
  // "no" is still pending.
  const Case cases[] = {
      {"fresh install", "", "", "", false, false, {true, true, "RightHint"}},
      {"YES reads as pending", "YES", "YES", "YES", false, false, {true, true, "RightHint"}},
      {"any other text is pending", "no", "", "", false, false, {true, true, "RightHint"}},
      {"right done", "NO", "", "", false, false, {true, true, "LeftHint"}},
      {"left first, this run", "", "NO", "", true, false, {true, true, "RightHint"}},
      {"left first, an earlier run", "", "NO", "", false, false, {true, true, "RightHint"}},
      {"both sides done", "NO", "NO", "", false, false, {true, false, "Idle"}},
      {"meter full, new player", "", "", "", false, true, {true, true, "DownHint"}},
      {"meter full, right done", "NO", "", "", false, true, {true, true, "DownHint"}},
      {"meter full, left first", "", "NO", "", true, true, {true, true, "DownHint"}},
      {"meter full, sides done: shown after the hiding", "NO", "NO", "", false, true, {true, true, "DownHint"}},
      {"down done", "NO", "NO", "NO", false, false, {false, false, ""}},
      {"down done, sides pending", "", "", "NO", false, true, {false, false, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game.reset();  // one app at a time
    game = std::make_unique<test::GameApp>();
    start(c.right, c.left, c.down);
    // Set after start(), because these flags belong to objects of the scene it has just loaded.
    UIManager::instance->LeftArrowbool = c.leftSwipedThisRun;
    meterFull(c.meterFull);
    game->frames(3);
    const Arrow a = arrow();
    EXPECT_EQ(a.active, c.expected.active);
    // An inactive arrow has no state worth comparing, and its rows leave that column blank.
    if (!c.expected.active) continue;
    EXPECT_EQ(a.picture, c.expected.picture);
    EXPECT_EQ(a.state, c.expected.state);
  }
}

TEST_F(Tutorial, ANewPlayerMakingTheMovesWalksTheArrowThroughItsHints) {
  start("", "", "");
  game->frames(10);  // on the ground: the moves hop
  EXPECT_EQ(arrow().state, "RightHint");
  key(engine::Key::Right);
  game->frames(1);
  EXPECT_EQ(OrvikMemoryHandler::GetRightArrowTut(), "NO");
  EXPECT_EQ(arrow().state, "LeftHint") << "the next frame shows the left hint";
  game->frames(90);  // landed in the right lane
  key(engine::Key::Left);
  game->frames(1);
  EXPECT_EQ(arrow().state, "Idle");
  EXPECT_FALSE(arrow().picture) << "both sides made: nothing shows";
  EXPECT_TRUE(arrow().active);

  meterFull(true);
  game->frames(2);
  EXPECT_EQ(arrow().state, "DownHint");
  EXPECT_TRUE(arrow().picture);
  game->frames(150);  // several passes while the meter stays full
  // The script alternates between showing the hint and checking again, so either state may be
  // current at this frame.
  EXPECT_TRUE(arrow().state == "DownHint" || arrow().state == "DownCheck") << arrow().state;
  EXPECT_TRUE(arrow().picture);
  key(engine::Key::Down);
  game->frames(1);
  EXPECT_EQ(OrvikMemoryHandler::GetDownArrowTut(), "NO");
  EXPECT_FALSE(arrow().active) << "the first boost by a down swipe ends the tutorial";
  // A further second or so of frames shows that the arrow stays away.
  game->frames(60);
  EXPECT_FALSE(arrow().active);
}

TEST_F(Tutorial, TheDownHintGoesWhenTheMeterEmptiesWithoutADownSwipe) {
  // A boost from the button leaves the down record pending and the meter empty: the hint the
  // side records call for comes back within a pass or two, and the down one does not stay.
  start("", "", "");
  meterFull(true);
  game->frames(30);
  ASSERT_EQ(arrow().state, "DownHint");
  meterFull(false);
  game->frames(150);  // two passes of 1.2 s
  EXPECT_EQ(arrow().state, "RightHint");
  EXPECT_TRUE(arrow().picture);
  // The down record is still empty, so it was the meter and not the record that took the hint
  // away.
  EXPECT_EQ(OrvikMemoryHandler::GetDownArrowTut(), "");
}

TEST_F(Tutorial, ALeftSwipeFirstKeepsTheRightHintUntilTheRightSwipeThenHides) {
  start("", "", "");
  game->frames(10);
  key(engine::Key::Left);
  game->frames(90);  // landed in the left lane
  EXPECT_EQ(arrow().state, "RightHint");
  EXPECT_TRUE(arrow().picture);
  key(engine::Key::Right);
  game->frames(1);
  EXPECT_EQ(arrow().state, "Idle");
  EXPECT_FALSE(arrow().picture);
}

TEST_F(Tutorial, ThePictureShowsTheMoveOnTheDeviceLastUsed) {
  start("", "", "");
  game->frames(2);
  EXPECT_EQ(picture()->name, "hint swipe right") << "before any press: the swipe";
  struct Step {
    const char* what;
    void (*press)(engine::Input&);
    const char* picture;
  };
  // The steps share one app and their order matters. P and F3 belong to neither set of steering
  // keys, so they bring back the set used last: arrows after Up, letters after W, even with pad,
  // finger and mouse in between. No step moves to the right, so the hint stays the right one
  // throughout.
  const Step steps[] = {
      {"an arrow key", [](engine::Input& in) { in.keyPressed(engine::Key::Up); }, "hint arrow key right"},
      {"P says nothing of the steering keys", [](engine::Input& in) { in.keyPressed(engine::Key::P); },
       "hint arrow key right"},
      {"a WASD key", [](engine::Input& in) { in.keyPressed(engine::Key::W); }, "hint letter key right"},
      {"the d-pad",
       [](engine::Input& in) {
         // The pad stays connected for the later stick push, which does not connect it again.
         in.setGamepadConnected(true);
         in.gamepadButtonPressed(engine::GamepadButton::DpadUp);
       },
       "hint dpad right"},
      {"a finger",
       [](engine::Input& in) {
         in.touchBegan(0, {10.0F, 10.0F});
       },
       "hint swipe right"},
      {"a stick push",
       [](engine::Input& in) {
         in.gamepadStickMoved({0.0F, 0.9F});
       },
       "hint dpad right"},
      {"a mouse button",
       [](engine::Input& in) {
         in.mousePressed(0, {10.0F, 10.0F});
       },
       "hint swipe right"},
      {"the letters are remembered", [](engine::Input& in) { in.keyPressed(engine::Key::F3); },
       "hint letter key right"},
  };
  for (const Step& s : steps) {
    s.press(game->app().input());
    game->frames(1);
    EXPECT_EQ(picture()->name, s.picture) << s.what;
  }
}

// The real binary on a fresh store, headless: the probe follows the arrow through its hints as
// scripted moves are made, a swipe first and then the controller's d-pad.
TEST(TutorialTrace, TheProbeFollowsTheArrowThroughItsHints) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folders.
  const fs::path dir = fs::temp_directory_path() / ("laneshift-tutorial-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The stream is a temporary, closed at the end of this statement, so the script is complete on
  // disk before the binary reads it. Two frames pass between a move and its probe, and the last
  // probe, at 152, falls within the 160 frames run.
  std::ofstream(dir / "moves.txt") << "30 probe TutArrow\n"
                                      "60 swipe right\n"
                                      "62 probe TutArrow\n"
                                      "150 pad dpadleft\n"
                                      "152 probe TutArrow\n";
  const std::string cmd = std::string(LANESHIFT_BINARY) + " --headless --scene Game2 --seed 3 --frames 160 --trace " +
                          (dir / "t.jsonl").string() + " --data-dir " + (dir / "d").string() + " --script " +
                          (dir / "moves.txt").string() + " >/dev/null 2>&1";
  const int raw = std::system(cmd.c_str());
  // std::system returns a wait status, not an exit code, and WEXITSTATUS means something only
  // after a normal exit.
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  std::ifstream in(dir / "t.jsonl");
  std::vector<std::string> probes;  // from the name to just before the position
  for (std::string line; std::getline(in, line);) {
    const auto at = line.find("\"ev\":\"probe\"");
    if (at == std::string::npos) continue;
    probes.push_back(line.substr(at, line.find(",\"pos\"") - at));
  }
  // In the last entry the picture is off, yet its sprite has already changed to the d-pad: the
  // device is followed even while the arrow is hidden.
  const std::vector<std::string> expected = {
      R"("ev":"probe","name":"TutArrow","found":true,"active":true,"state":"RightHint","renderer":true,)"
      R"("sprite":"hint swipe right")",
      R"("ev":"probe","name":"TutArrow","found":true,"active":true,"state":"LeftHint","renderer":true,)"
      R"("sprite":"hint swipe left")",
      R"("ev":"probe","name":"TutArrow","found":true,"active":true,"state":"Idle","renderer":false,)"
      R"("sprite":"hint dpad left")",
  };
  EXPECT_EQ(probes, expected);
  std::error_code ec;
  // With an error code passed in, a failed removal does not throw and so cannot fail the test.
  fs::remove_all(dir, ec);
}

}  // namespace
