// A seed to share: the about panel shows the last run's seed, and the roster's "race this seed"
// box starts a run whose track comes from the typed seed alone.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class RaceSeed : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "laneshift-race-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // One headless session with a fresh data folder; returns its trace.
  std::string run(const std::string& name, const std::string& args, const std::string& script) {
    std::ofstream(dir / (name + ".txt")) << script;
    const std::string cmd = std::string(LANESHIFT_BINARY) + " --headless " + args + " --script " +
                            (dir / (name + ".txt")).string() + " --data-dir " + (dir / name).string() + " --trace " +
                            (dir / (name + ".jsonl")).string() + " 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(dir / (name + ".jsonl"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The run's tiles: the track, in the order it was laid.
  static std::string tiles(const std::string& trace) {
    std::istringstream in(trace);
    std::string out;
    for (std::string line; std::getline(in, line);) {
      if (line.find("\"ev\":\"tile\"") != std::string::npos) out += line.substr(line.find(",\"ev\"")) + "\n";
    }
    return out;
  }
  fs::path dir;
};

const char* const kRace42 =
    "10 click RaceSeedButton\n20 key 4\n30 key 2\n40 probe RaceSeedField\n50 click RaceSeedGo\n";

TEST_F(RaceSeed, TheSameTypedSeedLaysTheSameTrackWhateverTheSession) {
  const std::string a = run("a", "--scene PlayerSelection --seed 1 --frames 1200", kRace42);
  const std::string b = run("b", "--scene PlayerSelection --seed 2 --frames 1200", kRace42);
  EXPECT_NE(a.find("\"name\":\"RaceSeedField\",\"found\":true,\"active\":true,\"text\":\"42\""), std::string::npos);
  EXPECT_NE(a.find("\"ev\":\"scene\",\"name\":\"Game2\""), std::string::npos) << "the race started";
  ASSERT_FALSE(tiles(a).empty());
  EXPECT_EQ(tiles(a), tiles(b));
  // Another seed is another track: the typed seed, not chance, made the two the same.
  const std::string c = run("c", "--scene PlayerSelection --seed 1 --frames 1200",
                            "10 click RaceSeedButton\n20 key 4\n30 key 3\n50 click RaceSeedGo\n");
  EXPECT_NE(tiles(a), tiles(c));
}

TEST_F(RaceSeed, TheBoxTakesDigitsOnlyUpToTheLargestSeedAndCloses) {
  // 21 nines: past the largest seed, the last ones are refused; a closed box races nothing.
  std::string script = "10 click RaceSeedButton\n";
  for (int i = 0; i < 21; ++i) script += std::to_string(20 + i) + " key 9\n";
  script += "60 key a\n70 probe RaceSeedField\n80 click RaceSeedClear\n90 probe RaceSeedField\n";
  script += "100 click RaceSeedClose\n110 probe RaceSeedField\n120 click RaceSeedGo\n";
  const std::string t = run("d", "--scene PlayerSelection --seed 1 --frames 200", script);
  EXPECT_NE(t.find("\"text\":\"9999999999999999999\""), std::string::npos) << "19 nines fit, 20 do not";
  EXPECT_NE(t.find("\"name\":\"RaceSeedField\",\"found\":true,\"active\":false"), std::string::npos);
  EXPECT_EQ(t.find("\"name\":\"LoadingScene\""), std::string::npos) << "no race from a closed box";
  // Cleared: the hint shows instead of digits.
  EXPECT_EQ(t.find("\"text\":\"\"}"), std::string::npos);
}

TEST_F(RaceSeed, TheAboutPanelShowsTheLastRunsSeed) {
  const std::string t =
      run("e", "--scene StartUpLoading --seed 987654321 --frames 300", "200 click AboutButton_1\n210 probe SeedText\n");
  EXPECT_NE(t.find("\"name\":\"SeedText\",\"found\":true,\"active\":true,\"text\":\""), std::string::npos) << t.size();
  EXPECT_NE(t.find("987654321\""), std::string::npos);
}

}  // namespace
