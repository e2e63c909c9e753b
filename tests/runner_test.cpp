// The headless runner as a user meets it: the real binary, its exit status, its one-line
// refusals, and a trace that is the same byte for byte for the same seed, script and records.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "laneshift-runner-XXXXXX").string();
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

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the game binary with `args` (a shell-quoted string), capturing both streams.
Outcome run(const TempDir& dir, const std::string& args) {
  const fs::path out = dir.path() / "stdout.txt";
  const fs::path err = dir.path() / "stderr.txt";
  const std::string cmd = std::string(LANESHIFT_BINARY) + " " + args + " >" + out.string() + " 2>" + err.string();
  const int raw = std::system(cmd.c_str());
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = readFile(out);
  o.err = readFile(err);
  return o;
}

int lineCount(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

struct Refusal {
  const char* name;
  std::string args;       // after --headless --frames 5 (and --data-dir unless given)
  std::string script;    // written to DIR/script.txt when not empty
  const char* expected;  // a piece of the one-line message
};

// "DIR" in the arguments stands for the case's own temporary folder.
class RunnerRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(RunnerRefuses, WithOneLineAndNonZeroStatus) {
  const Refusal& r = GetParam();
  TempDir dir;
  if (!r.script.empty()) std::ofstream(dir.path() / "script.txt") << r.script;
  std::string args = r.args;
  for (std::size_t at = args.find("DIR"); at != std::string::npos; at = args.find("DIR")) args.replace(at, 3, dir.path().string());
  const std::string data = args.find("--data-dir") == std::string::npos ? " --data-dir " + (dir.path() / "data").string() : "";
  const Outcome o = run(dir, "--headless --frames 5" + data + " " + args);
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find(r.expected), std::string::npos) << o.err;
  EXPECT_EQ(lineCount(o.err.substr(o.err.find("laneshift: "))), 1) << o.err;
}

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerRefuses,
    ::testing::Values(
        Refusal{"UnknownOption", "--warp 9", "", "unknown option '--warp'"},
        Refusal{"UnknownScene", "--scene Nowhere", "", "unknown scene 'Nowhere'"},
        Refusal{"UnknownSetClass", "--set Nobody.speed=3", "", "unknown class 'Nobody'"},
        Refusal{"UnknownSetField", "--set TileManager.warp=3", "", "unknown field 'warp'"},
        Refusal{"BadSetValue", "--set TileManager.normalspeed=fast", "", "bad value 'fast'"},
        Refusal{"BadScriptLine", "--script DIR/script.txt", "10 swipe up\n# fine\n20 jump\n", "script line 3"},
        Refusal{"MissingScript", "--script DIR/none.txt", "", "cannot read script"},
        Refusal{"DataDirIsAFile", "--data-dir DIR/script.txt", "a file\n", "unusable data directory"}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(Runner, RunsTenThousandFramesAndWritesATrace) {
  TempDir dir;
  const fs::path trace = dir.path() / "trace.jsonl";
  const Outcome o = run(dir, "--headless --seed 3 --frames 10000 --trace " + trace.string() + " --data-dir " +
                                 (dir.path() / "data").string());
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string t = readFile(trace);
  EXPECT_GE(lineCount(t), 10000 + 2) << "a frame line per frame, the seed's log line, the scene event, the run's events";
  EXPECT_NE(t.find("{\"f\":10000,\"t\":166.66666666666666,\"ts\":1,\"scene\":\"Game2\""), std::string::npos)
      << "the run scene is the headless default";
  EXPECT_EQ(t.find("{\"f\":10001"), std::string::npos);
}

TEST(Runner, SameSeedScriptAndRecordsGiveTheSameTraceByteForByte) {
  TempDir dir;
  std::ofstream(dir.path() / "s.txt") << "5 swipe up\n30 key pause\n40 click Nothing\n90 app pause\n91 app resume\n";
  auto traceOf = [&](const std::string& name, int seed) {
    const fs::path data = dir.path() / ("data-" + name);
    const fs::path trace = dir.path() / (name + ".jsonl");
    const Outcome o = run(dir, "--headless --seed " + std::to_string(seed) + " --frames 600 --trace-every 7 --script " +
                                   (dir.path() / "s.txt").string() + " --record Orvik_TotalCoins=int:5 --trace " +
                                   trace.string() + " --data-dir " + data.string());
    EXPECT_EQ(o.status, 0) << o.err;
    return readFile(trace);
  };
  const std::string a = traceOf("a", 11);
  const std::string b = traceOf("b", 11);
  const std::string c = traceOf("c", 12);
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c) << "the seed reaches the game: coins and cubes take other lanes";
  EXPECT_NE(a.find("\"ev\":\"record\",\"key\":\"Orvik_TotalCoins\",\"value\":5"), std::string::npos);
  EXPECT_NE(a.find("\"ev\":\"log\",\"text\":\"click: no active button named 'Nothing'\""), std::string::npos);
}

TEST(Runner, RecordsPersistAcrossRunsAndDumpAsOneObject) {
  TempDir dir;
  const std::string data = " --data-dir " + (dir.path() / "data").string();
  ASSERT_EQ(run(dir, "--headless --frames 1 --record Orvik_HighScore=int:120 --record Orvik_soundMuted=text:Muted" + data).status, 0);
  const Outcome o = run(dir, "--headless --frames 0 --dump-records" + data);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "{\"Orvik_HighScore\":120,\"Orvik_soundMuted\":\"Muted\"}\n");
}

TEST(Runner, SecondsLimitCountsFrameTimeAndScriptQuitEndsTheRun) {
  TempDir dir;
  std::ofstream(dir.path() / "q.txt") << "25 quit\n";
  const fs::path trace = dir.path() / "t.jsonl";
  const std::string common = " --trace " + trace.string() + " --data-dir " + (dir.path() / "d").string();
  ASSERT_EQ(run(dir, "--headless --fps 30 --seconds 2" + common).status, 0);
  std::string t = readFile(trace);
  EXPECT_NE(t.find("{\"f\":60,"), std::string::npos);
  EXPECT_EQ(t.find("{\"f\":61,"), std::string::npos);

  ASSERT_EQ(run(dir, "--headless --frames 100 --script " + (dir.path() / "q.txt").string() + common).status, 0);
  t = readFile(trace);
  EXPECT_NE(t.find("{\"f\":25,\"ev\":\"quit\"}"), std::string::npos);
  EXPECT_EQ(t.find("{\"f\":26,"), std::string::npos);
}

}  // namespace
