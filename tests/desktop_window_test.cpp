// A desktop window: its default size fits the screen, it remembers size and full screen through
// the records (damaged ones count as none), and losing the focus during a race opens the pause
// popup, which the keyboard can then leave.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/window.h"
#include "game/services/constants.h"
#include "platform/settings_store.h"

namespace desktop_window_test {
namespace {

namespace fs = std::filesystem;

TEST(WindowSize, TheDefaultFitsTheScreenItOpensOn) {
  struct Case {
    glm::ivec2 wanted, usable, expected;
  };
  const Case cases[] = {
      {{1280, 720}, {1920, 1050}, {1280, 720}},  // fits: as asked
      {{1280, 720}, {1366, 728}, {1164, 655}},   // a small laptop: 90% of the height, same shape
      {{1280, 720}, {1024, 768}, {921, 518}},    // narrow: the width decides
      {{1280, 720}, {0, 0}, {1280, 720}},        // the screen cannot tell
      {{1280, 720}, {200, 100}, {320, 180}},     // never below the smallest
      {{100, 50}, {1920, 1080}, {320, 180}},
  };
  for (const Case& c : cases) {
    const glm::ivec2 got = app::fitWindowSize(c.wanted, c.usable);
    EXPECT_NEAR(got.x, c.expected.x, 1) << c.usable.x << "x" << c.usable.y;
    EXPECT_NEAR(got.y, c.expected.y, 1) << c.usable.x << "x" << c.usable.y;
  }
}

TEST(WindowSize, SizeAndFullScreenRoundTripThroughTheRecordsAndBadRecordsCountAsNone) {
  platform::SettingsStore store = platform::SettingsStore::inMemory();
  EXPECT_EQ(app::loadWindowGeometry(store).size, glm::ivec2(0)) << "a first start has none";
  app::saveWindowGeometry(store, {{1500, 900}, true});
  EXPECT_EQ(store.getInt(Constants::windowWidth), 1500);
  EXPECT_EQ(store.getText(Constants::windowFullScreen), "YES");
  app::WindowGeometry back = app::loadWindowGeometry(store);
  EXPECT_EQ(back.size, glm::ivec2(1500, 900));
  EXPECT_TRUE(back.fullScreen);

  struct Bad {
    int w, h;
  };
  for (const Bad b : {Bad{0, 0}, Bad{-5, 900}, Bad{1500, 10}, Bad{100000, 900}}) {
    store.setInt(Constants::windowWidth, b.w);
    store.setInt(Constants::windowHeight, b.h);
    EXPECT_EQ(app::loadWindowGeometry(store).size, glm::ivec2(0)) << b.w << "x" << b.h;
  }
}

class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "laneshift-window-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  int run(const std::string& script, const std::string& args) {
    std::ofstream(dir / "s.txt") << script;
    const std::string cmd = std::string(LANESHIFT_BINARY) + " --headless --seed 7 " + args + " --script " +
                            (dir / "s.txt").string() + " --trace " + (dir / "t.jsonl").string() +
                            " --trace-every 100000 --data-dir " + (dir / "data").string() + " >/dev/null 2>&1";
    const int raw = std::system(cmd.c_str());
    std::ifstream in(dir / "t.jsonl");
    std::stringstream ss;
    ss << in.rdbuf();
    trace = ss.str();
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  // The frame of the first line holding `needle` after frame `after`; -1 when none.
  long frameOf(const std::string& needle, long after = 0) const {
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
      if (line.find(needle) == std::string::npos) continue;
      const long f = std::stol(line.substr(5));
      if (f > after) return f;
    }
    return -1;
  }
  fs::path dir;
  std::string trace;
};

TEST_F(HeadlessRun, LosingTheFocusPausesTheRaceAndTheKeyboardResumesIt) {
  const std::string paused = R"("ev":"popup","name":"pause","open":true)";
  const std::string resumed = R"("ev":"popup","name":"pause","open":false)";
  ASSERT_EQ(run("100 focus lost\n"
                "110 focus gained\n"
                "130 key down\n"   // shows the focus on RESUME
                "140 key enter\n"  // presses it
                "200 key down\n"   // the race again: the runner's, not the focus's
                "210 key enter\n",
                "--scene Game2 --frames 300"),
            0);
  EXPECT_EQ(frameOf(paused), 100) << trace.substr(0, 2000);
  EXPECT_EQ(frameOf(resumed, 100), 141) << "resumed by the keyboard (the popup hides a frame after the press)";
  EXPECT_EQ(frameOf(paused, 141), -1) << "keys during the race press no button";
}

TEST_F(HeadlessRun, AFocusChangeDuringAPauseOrAfterTheRaceOpensNothingMore) {
  ASSERT_EQ(run("50 key pause\n"
                "60 focus lost\n"
                "70 focus gained\n",
                "--scene Game2 --frames 100"),
            0);
  std::istringstream in(trace);
  int opened = 0;
  for (std::string line; std::getline(in, line);)
    opened += line.find(R"("name":"pause","open":true)") != std::string::npos ? 1 : 0;
  EXPECT_EQ(opened, 1);
  EXPECT_NE(run("10 focus sideways\n", "--scene Game2 --frames 20"), 0) << "a bad focus line is refused";
}

}  // namespace
}  // namespace desktop_window_test
