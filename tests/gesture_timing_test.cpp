// Gestures whatever their timing: a press and release that fall inside one frame steer the runner
// like a press and release a frame apart, each edge read at its own event's point; through the
// real binary with a script, and through the input queue the window feeds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/player/swipe_manager.h"
#include "game_test_support.h"

namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "laneshift-gesture-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The run's action events ("f":N and name) of a headless run of `script`, tutorial done.
std::vector<std::string> actionsOf(const TempDir& dir, const std::string& name, const std::string& script) {
  const fs::path scriptFile = dir.path() / (name + ".txt");
  const fs::path trace = dir.path() / (name + ".jsonl");
  std::ofstream(scriptFile) << script;
  const std::string cmd = std::string(LANESHIFT_BINARY) +
                          " --headless --seed 4 --frames 400 --trace-every 1000 --record Orvik_Tutorial=int:1" +
                          " --script " + scriptFile.string() + " --trace " + trace.string() + " --data-dir " +
                          (dir.path() / ("data-" + name)).string() + " 2>/dev/null";
  const int raw = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << cmd;
  std::vector<std::string> out;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"ev\":\"action\"") != std::string::npos) out.push_back(line);
  }
  return out;
}

// The frame of an event line, and the line with its frame taken out.
int frameOf(const std::string& line) { return std::stoi(line.substr(line.find(':') + 1)); }
std::string withoutFrame(const std::string& line) { return line.substr(line.find(',')); }

TEST(SameFrameGesture, ScriptedDragsAndTouchesSteerLikeTwoFrameOnes) {
  TempDir dir;
  // Right, left, up and down (the boost request, refused with an empty meter but still an
  // action), alternating the mouse and touch 0; the release point decides the direction.
  auto script = [](int frames) {
    const std::string n = " " + std::to_string(frames) + "\n";
    return "120 drag 640,360 820,370" + n + "200 touch 640,360 460,350" + n + "280 drag 640,360 650,520" + n +
           "360 touch 640,400 630,240" + n;
  };
  const std::vector<std::string> sameFrame = actionsOf(dir, "zero", script(0));
  const std::vector<std::string> nextFrame = actionsOf(dir, "one", script(1));
  ASSERT_GE(sameFrame.size(), 3U) << "every quick gesture reaches the runner";
  ASSERT_EQ(sameFrame.size(), nextFrame.size());
  for (std::size_t i = 0; i < sameFrame.size(); ++i) {
    EXPECT_EQ(withoutFrame(sameFrame[i]), withoutFrame(nextFrame[i])) << "gesture " << i;
    EXPECT_EQ(frameOf(sameFrame[i]) + 1, frameOf(nextFrame[i])) << "in the frame of its release: " << sameFrame[i];
  }
  EXPECT_NE(sameFrame[0].find("RightJump"), std::string::npos) << sameFrame[0];
  EXPECT_NE(sameFrame[1].find("LeftJump"), std::string::npos) << sameFrame[1];
  EXPECT_NE(sameFrame[2].find("\"Jump\""), std::string::npos) << sameFrame[2];
}

class QueuedEdges : public ::testing::Test {
 protected:
  QueuedEdges() { game.app().createObject("sm").addComponent<SwipeManager>(); }
  // What the detector reads this frame, asked twice as the runner's controller does.
  static Swipe answer() {
    const bool up = SwipeManager::IsSwipingUp();
    const bool left = SwipeManager::IsSwipingLeft();
    const bool right = SwipeManager::IsSwipingRight();
    const bool down = SwipeManager::IsSwipingDown();
    return up ? Swipe::Up : left ? Swipe::Left : right ? Swipe::Right : down ? Swipe::Down : Swipe::None;
  }
  engine::Input& in() { return game.app().input(); }
  test::GameApp game;
};

TEST_F(QueuedEdges, AReleaseIsReadAtItsOwnPointNotWhereThePointerEndsTheFrame) {
  in().mousePressed(0, {400, 300});
  in().mouseReleased(0, {400, 420});
  in().mouseMoved({100, 300});  // the pointer wanders off to the left after the release
  game.frames(1);
  EXPECT_EQ(answer(), Swipe::Up);
  EXPECT_EQ(answer(), Swipe::Up) << "every query of the frame sees it";
  game.frames(1);
  EXPECT_EQ(answer(), Swipe::None) << "and only that frame";
}

TEST_F(QueuedEdges, AGestureFinishedAndANewPressInOneFrameAreBothKept) {
  std::vector<Swipe> heard;
  SwipeManager::OnSwipeDetected.push_back([&heard](Swipe s, glm::vec2) { heard.push_back(s); });
  in().touchBegan(0, {600, 300});
  in().touchEnded(0, {800, 300});
  in().touchBegan(0, {600, 300});
  game.frames(1);
  EXPECT_EQ(answer(), Swipe::Right) << "the finished one shows in its frame";
  in().touchEnded(0, {600, 100});
  game.frames(1);
  EXPECT_EQ(answer(), Swipe::Down) << "the second press kept its own start";
  EXPECT_EQ(heard, (std::vector<Swipe>{Swipe::Right, Swipe::Down})) << "each swipe is told once";
}

}  // namespace
