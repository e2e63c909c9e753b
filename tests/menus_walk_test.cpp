// The whole walk through the real binary, headless: intro, menu, roster, loading, a run, its
// pause popup's MENU button, the menu again and the double back press that quits.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Runs the built program as a separate process with a scripted player and judges it by its exit
// status and its trace, so the command line, the script reader and the scenes are tested together.
TEST(MenusWalk, FromTheIntroThroughARunBackToTheMenuAndOut) {
  // The process id keeps test processes running at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("laneshift-walk-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The stream is a temporary, closed at the end of this statement, so the script is complete on
  // disk before the program starts. The numbers are frames: clip and splash take 240 + 180 = 420,
  // so the menu is used from 440. Play at 540 plus 120 frames of loading reaches 660, and the
  // pause comes at 700.
  std::ofstream(dir / "walk.txt") << "# the clip ends by itself at 4 s; the splash holds the menu 3 s more\n"
                                     "440 probe SoundButton\n"
                                     "440 click Playbutton\n"
                                     "460 click Rightbutton\n"
                                     "540 click PlayButton\n"
                                     "700 click PauseButton\n"
                                     "720 click PauseMenuButton\n"
                                     "780 key back\n"
                                     "800 key back\n";
  // The records fix the language and make the second card owned, so the walk does not depend on
  // the player's settings. The limit of 2000 frames lies far beyond the last step at 800.
  const std::string cmd = std::string(LANESHIFT_BINARY) + " --headless --scene Intro --seed 3 --frames 2000 --trace " +
                          (dir / "t.jsonl").string() + " --data-dir " + (dir / "d").string() +
                          " --record Orvik_LanguageSelected=text:English"
                          " --record Orvik_Player2Purchased=text:yes --script " +
                          (dir / "walk.txt").string() + " >/dev/null 2>&1";
  // The result is a wait status, not an exit code, so it is unpacked with the macros below.
  const int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);

  std::ifstream in(dir / "t.jsonl");
  std::vector<std::string> walk;  // scene, log and quit events in order, frames left out
  std::string line;
  while (std::getline(in, line)) {
    for (const char* ev : {"\"ev\":\"scene\"", "\"ev\":\"toast\"", "\"ev\":\"quit\"", "Video Is Over", "Loading Screen",
                           "\"ev\":\"probe\""}) {
      // Cuts off what stands before the "ev" field, such as the frame number, so that small shifts
      // in timing do not break the comparison.
      if (line.find(ev) != std::string::npos) walk.push_back(line.substr(line.find(",\"ev\"") + 1));
    }
  }
  // The pause popup's MENU button leads straight back without a loading screen. The two back
  // presses at the end give first the hint, then the quit.
  const std::vector<std::string> expected = {
      R"("ev":"scene","name":"Intro"})",
      R"("ev":"log","text":"Video Is Over"})",
      R"("ev":"scene","name":"StartUpLoading"})",
      R"("ev":"probe","name":"SoundButton","found":true,"active":true,"image":0,"pos":[-120,515,0]})",
      R"("ev":"scene","name":"PlayerSelection"})",
      R"("ev":"scene","name":"LoadingScene"})",
      R"("ev":"log","text":"Loading Screen Scene Name : Game2"})",
      R"("ev":"scene","name":"Game2"})",
      R"("ev":"scene","name":"StartUpLoading"})",
      R"("ev":"toast","text":"Press Back Again to Exit"})",
      R"("ev":"quit"})",
  };
  // The lists are compared as a whole, so an extra event or a changed order fails as well as a
  // missing one.
  EXPECT_EQ(walk, expected);
  // With an error code, a failed clean-up does not throw and so can't fail the test.
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
