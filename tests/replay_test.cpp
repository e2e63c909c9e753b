// Recorded runs: the file format read back exactly and refused when bad, the recorder's folder
// (the last runs and the best one, a folder it cannot write), and replays that give the
// original run's trace byte for byte while booking nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/replay_file.h"
#include "app/replay_recorder.h"

namespace {

namespace fs = std::filesystem;
using app::Replay;
using app::ReplayEntry;
using Kind = ReplayEntry::Kind;
using EvKind = engine::InputEvent::Kind;

// Leaves the fields that input entries don't use at their defaults. For keys and pad buttons the
// id is the enumerator's number and x, y stay 0; for touches, the mouse and the stick, x and y
// carry the position.
ReplayEntry input(std::int64_t frame, EvKind kind, int id, float x = 0, float y = 0) {
  ReplayEntry e;
  e.frame = frame;
  e.kind = Kind::Input;
  e.input = {kind, id, {x, y}};
  return e;
}

// For the entries that point at an object by its name, here Click and Probe.
ReplayEntry named(std::int64_t frame, Kind kind, std::string name) {
  ReplayEntry e;
  e.frame = frame;
  e.kind = kind;
  e.name = std::move(name);
  return e;
}

// A replay with one of everything, and values that text handles badly: floats that need every
// digit, names with spaces and '%', texts that are empty or "-".
Replay everyKind() {
  Replay r;
  r.game = app::versionText();
  // 2^64 - 1, the largest 64-bit seed. A reader that went through a signed integer or a double
  // would not give it back.
  r.seed = 18446744073709551615ULL;
  r.scene = "Game2";
  r.character = 3;
  // About 60.24096, with no finite decimal form. The text must carry enough digits to give the
  // same double, since expectSame compares it with plain equality.
  r.fps = 1.0 / 0.0166;
  r.headless = false;
  r.bot = true;
  r.offline = true;
  r.ads = app::AdsAnswer::NoFill;
  r.screen = {1920, 1080};
  r.dpi = 96.5F;
  r.sets = {{"JumpScript", "jumpForce", "12.5"}};
  // The second field tells a text record from an integer one, and the unused value stays 0 or
  // empty. The last two records must not be mistaken for each other when read back.
  r.store = {{"Orvik_TotalCoins", false, -7, ""},
             {"Name", true, 0, "Zoë % two words"},
             {"Empty", true, 0, ""},
             {"Dash", true, 0, "-"}};
  app::RecordOption opt;
  opt.key = "NO";
  opt.kind = app::RecordOption::Kind::Text;
  opt.textValue = "NO";
  r.records = {opt};
  // The run's start lies inside the recording, and endFrame is the limit for entries: the quit
  // below sits exactly on 900, while BadFilesAreRefusedWithOneLineNamingWhere has a quit at 1000
  // refused.
  r.runStart = 40;
  r.endFrame = 900;
  r.score = 1234;
  // Entries must be pushed in frame order, because the parser refuses a frame lower than the one
  // before it. Several may share a frame, and their order within it is kept.
  r.entries.push_back(input(1, EvKind::TouchBegan, 0, 640.123456F, 0.1F));
  // 719.99994F is the float just below 720 (floats are 1/16384 apart there), so printing six
  // significant digits would turn it into 720. 1e-7F would become 0 with a fixed six decimals.
  r.entries.push_back(input(1, EvKind::TouchMoved, 0, 1e-7F, 719.99994F));
  r.entries.push_back(input(2, EvKind::TouchEnded, 1, -3.5F, 16777216.0F / 32.0F));
  r.entries.push_back(input(2, EvKind::MouseDown, 2, 1, 2));
  r.entries.push_back(input(3, EvKind::MouseMove, 0, 3, 4));
  r.entries.push_back(input(3, EvKind::MouseUp, 0, 5, 6));
  r.entries.push_back(input(4, EvKind::KeyDown, static_cast<int>(engine::Key::P)));
  r.entries.push_back(input(5, EvKind::KeyUp, static_cast<int>(engine::Key::F12)));
  r.entries.push_back(input(6, EvKind::PadDown, static_cast<int>(engine::GamepadButton::StickRight)));
  r.entries.push_back(input(6, EvKind::PadUp, static_cast<int>(engine::GamepadButton::A)));
  r.entries.push_back(input(6, EvKind::PadStick, 0, -1.0F, 0.61F));
  ReplayEntry size;
  size.frame = 7;
  size.kind = Kind::ScreenSize;
  size.size = {800, 600};
  r.entries.push_back(size);
  ReplayEntry dpi;
  dpi.frame = 7;
  dpi.kind = Kind::Dpi;
  dpi.number = 120.25F;
  r.entries.push_back(dpi);
  // These three kinds carry only a flag. Net gets false and the other two true, so both values
  // pass through the text.
  for (const Kind k : {Kind::Gamepad, Kind::AppPause, Kind::Net}) {
    ReplayEntry e;
    e.frame = 8;
    e.kind = k;
    e.flag = k != Kind::Net;
    r.entries.push_back(e);
  }
  ReplayEntry ad;
  ad.frame = 9;
  ad.kind = Kind::Ad;
  ad.ad = app::AdAnswer::Destroy;
  r.entries.push_back(ad);
  r.entries.push_back(named(10, Kind::Click, "Watch Video 100%"));
  r.entries.push_back(named(10, Kind::Probe, "SoundButton"));
  ReplayEntry quit;
  quit.frame = 900;
  quit.kind = Kind::Quit;
  r.entries.push_back(quit);
  return r;
}

// The size checks are ASSERTs because the loops index both vectors by the first one's size. A
// failed ASSERT leaves only this helper, so the calling test still goes on. Floats are compared
// exactly, with no tolerance.
void expectSame(const Replay& a, const Replay& b) {
  EXPECT_EQ(a.game, b.game);
  EXPECT_EQ(a.seed, b.seed);
  EXPECT_EQ(a.scene, b.scene);
  EXPECT_EQ(a.character, b.character);
  EXPECT_EQ(a.fps, b.fps);
  EXPECT_EQ(a.headless, b.headless);
  EXPECT_EQ(a.bot, b.bot);
  EXPECT_EQ(a.offline, b.offline);
  EXPECT_EQ(a.ads, b.ads);
  EXPECT_EQ(a.screen, b.screen);
  EXPECT_EQ(a.dpi, b.dpi);
  ASSERT_EQ(a.sets.size(), b.sets.size());
  for (std::size_t i = 0; i < a.sets.size(); ++i) {
    // Joined into one string so that a failure prints the whole setting, such as
    // "JumpScript.jumpForce=12.5".
    EXPECT_EQ(a.sets[i].className + "." + a.sets[i].field + "=" + a.sets[i].valueText,
              b.sets[i].className + "." + b.sets[i].field + "=" + b.sets[i].valueText);
  }
  EXPECT_EQ(a.store, b.store);
  ASSERT_EQ(a.records.size(), b.records.size());
  for (std::size_t i = 0; i < a.records.size(); ++i) {
    EXPECT_EQ(a.records[i].key, b.records[i].key);
    EXPECT_EQ(a.records[i].textValue, b.records[i].textValue);
    EXPECT_EQ(a.records[i].intValue, b.records[i].intValue);
  }
  EXPECT_EQ(a.runStart, b.runStart);
  EXPECT_EQ(a.endFrame, b.endFrame);
  EXPECT_EQ(a.score, b.score);
  EXPECT_EQ(a.entries, b.entries);
}

TEST(ReplayFile, EveryKindOfEntryAndHeaderReadsBackExactly) {
  const Replay r = everyKind();
  const std::string text = app::formatReplay(r);
  const app::ReplayParseResult back = app::parseReplay(text);
  ASSERT_TRUE(back.ok()) << back.error << "\n" << text;
  expectSame(r, back.replay);
  // Formatting the parsed replay again must give the same text, which also catches a difference in
  // a field that expectSame does not compare.
  EXPECT_EQ(app::formatReplay(back.replay), text);
  // An empty string means the versions match; everyKind() stamps the replay with this binary's own
  // version text.
  EXPECT_EQ(app::versionMismatch(back.replay), "");
}

TEST(ReplayFile, BadFilesAreRefusedWithOneLineNamingWhere) {
  const std::string good = app::formatReplay(everyKind());
  // The valid header up to and including the "input" line; 6 is the length of "input\n". A case
  // can then append one bad entry and know that nothing before it is at fault.
  const std::string head = good.substr(0, good.find("input\n") + 6);
  struct Case {
    std::string text;
    std::string mustContain;
  };
  // Cases are whole files, the good header plus bad entries, or short headers with one bad line.
  // The short ones also lack required lines such as 'game', so a bad line has to be reported
  // before missing ones. Some values sit just past an edge: 2147483648 is one above the largest
  // 32-bit int, and %ED%A0%80 spells a surrogate, which UTF-8 does not allow. The last case is all
  // newlines and must be refused for its size, not for an empty line.
  const std::vector<Case> cases = {
      {"", "empty"},
      {"PK\x03\x04 zip file\n", "not a Laneshift replay"},
      {"laneshift-replay 2\n", "not a Laneshift replay"},
      {good.substr(0, good.size() - 1), "cut short"},
      {good.substr(0, good.find("input\n")), "no 'input' line"},
      {"laneshift-replay 1\ninput\n", "lacks 'game'"},
      {head + "5 tb 0 1 1\n4 te 0 1 1\n", "frames go back"},
      {head + "0 tb 0 1 1\n", "line"},
      {head + "5 kd 200\n", "bad key"},
      {head + "5 pd 16\n", "bad gamepad button"},
      {head + "5 tb 64 1 1\n", "bad finger"},
      {head + "5 tb -1 1 1\n", "bad id"},
      {head + "5 tb 0 nan 1\n", "bad position"},
      {head + "5 tb 0 inf 1\n", "bad position"},
      {head + "5 tb 0 1e30 1\n", "bad position"},
      {head + "5 ps 0 2 0\n", "bad position"},
      {head + "5 tb 0 1\n", "needs ID X Y"},
      {head + "5 kd 3 4 5\n", "needs ID"},
      {head + "5 size 0 720\n", "'size'"},
      {head + "5 pause 2\n", "0 or 1"},
      {head + "5 ad maybe\n", "'ad'"},
      {head + "5 click\n", "object name"},
      {head + "5 click bad%zz\n", "object name"},
      {head + "5 exec rm\n", "unknown entry"},
      {head + "1000 quit\n", "after the last frame"},
      {head + std::string(5000, 'x') + "\n", "longer than"},
      {head + "\n", "empty line"},
      {"laneshift-replay 1\nseed 1\nseed 2\n", "twice"},
      {"laneshift-replay 1\nseed -1\n", "'seed'"},
      {"laneshift-replay 1\nfps 0.5\n", "'fps'"},
      {"laneshift-replay 1\nfps nan\n", "'fps'"},
      {"laneshift-replay 1\ncharacter 5\n", "'character'"},
      {"laneshift-replay 1\nstore int K 2147483648\n", "32-bit"},
      {"laneshift-replay 1\nstore text %FF%FE x\n", "bad record key"},
      {"laneshift-replay 1\nstore text K %ED%A0%80\n", "bad record text"},
      {"laneshift-replay 1\nset Class=1\n", "Class.field=V"},
      {"laneshift-replay 1\ndata-dir /etc\n", "unknown header"},
      {std::string(app::kMaxReplayBytes + 1, '\n'), "larger than"},
  };
  for (const Case& c : cases) {
    const app::ReplayParseResult r = app::parseReplay(c.text);
    // The largest case is over kMaxReplayBytes, so failure messages show only its start.
    const std::string shown = c.text.substr(0, 120);
    ASSERT_FALSE(r.ok()) << shown;
    EXPECT_NE(r.error.find(c.mustContain), std::string::npos) << shown << "\n-> " << r.error;
    // The message must stay on one line even when the refused text itself holds line breaks.
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
  }
}

TEST(ReplayFile, EveryCutOfAGoodFileIsRefusedOrReadNeverACrash) {
  const std::string good = app::formatReplay(everyKind());
  int accepted = 0;
  // Tries each proper prefix, from the empty text up to all but the last byte; the complete file
  // is left to the round-trip test.
  for (std::size_t n = 0; n < good.size(); ++n) {
    const app::ReplayParseResult r = app::parseReplay(std::string_view(good).substr(0, n));
    if (r.ok()) {
      // The index is in range as long as the empty text is refused, which the bad-file cases
      // check: n is then at least 1 here.
      ++accepted;
      // Only a cut on a line's end can read as a file, and then it holds a prefix of the input.
      EXPECT_EQ(good[n - 1], '\n');
      EXPECT_LE(r.replay.entries.size(), everyKind().entries.size());
    } else {
      EXPECT_FALSE(r.error.empty());
    }
  }
  // Without this, a parser that refused everything would pass the loop.
  EXPECT_GT(accepted, 0) << "cuts between entries still read";
}

// Only the version text differs from a good replay. The message has to name both versions, the
// file's and the binary's.
TEST(ReplayFile, AnotherVersionSaysSoInOneLine) {
  Replay r = everyKind();
  r.game = "laneshift 0.0.9";
  const std::string why = app::versionMismatch(r);
  EXPECT_NE(why.find("'laneshift 0.0.9'"), std::string::npos) << why;
  EXPECT_NE(why.find(app::versionText()), std::string::npos) << why;
  EXPECT_EQ(why.find('\n'), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The game binary: recording, replaying, the folder.

std::string readFile(const fs::path& p) {
  // Binary mode keeps the bytes as they are, which the byte-for-byte comparisons need. A file that
  // cannot be opened gives an empty string, not an error, so two missing files would compare
  // equal.
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A missing folder gives an empty list, since the error code overloads don't throw. The "run-"
// prefix leaves out the best run's file. Sorting is by name, and callers take the first as the
// oldest and the last as the newest, so the names must sort in the order the runs were saved.
std::vector<fs::path> runFiles(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->path().filename().string().starts_with("run-")) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Gives each test its own scratch folder and starts the real game binary in it through the shell.
// The tests judge a run by its exit status, its trace, its error output and the files it leaves
// behind.
class Replays : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the X's in place, so it needs a writable string that
    // outlives the call.
    std::string pattern = (fs::temp_directory_path() / "laneshift-replay-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    fs::create_directories(dir / "home");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Runs the game with its home folder in the scratch folder; returns the exit status.
  int run(const std::string& args, const std::string& out = "out.txt") {
    // Both variables point into the scratch folder, so a run given no --data-dir cannot touch the
    // user's own records, and whatever it writes to its home shows up in dir/home. Each run
    // overwrites err.txt, so a test must read it before starting the next one.
    const std::string cmd = "HOME=" + (dir / "home").string() + " XDG_DATA_HOME=" + (dir / "home").string() + " " +
                            LANESHIFT_BINARY + " --headless " + args + " >" + (dir / out).string() + " 2>" +
                            (dir / "err.txt").string();
    const int raw = std::system(cmd.c_str());
    // -1 stands for a command that did not exit normally; no exit status, 0 to 255, can equal it.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  // A session recorded into data/, then every run it saved replayed; each replay's trace is the
  // original's up to the frames its file holds (the last run's file holds them all).
  void recordAndReplay(const std::string& name, const std::string& args, fs::path data = {}) {
    // By default each name gets a fresh folder, so sessions don't see each other's records.
    // Passing a folder starts the session from the records already there.
    if (data.empty()) data = dir / ("data-" + name);
    ASSERT_EQ(run(args + " --data-dir " + data.string() + " --trace " + (dir / (name + ".jsonl")).string()), 0)
        << readFile(dir / "err.txt");
    const std::string original = readFile(dir / (name + ".jsonl"));
    const std::vector<fs::path> files = runFiles(data / "replays");
    ASSERT_FALSE(files.empty()) << name << ": no run saved";
    for (std::size_t i = 0; i < files.size(); ++i) {
      const fs::path trace = dir / (name + "-replay.jsonl");
      // The replay gets neither the seed nor the records nor the script on its command line. They
      // must come from the file, or the trace would differ.
      ASSERT_EQ(run("--replay " + files[i].string() + " --trace " + trace.string()), 0) << readFile(dir / "err.txt");
      const std::string replayed = readFile(trace);
      if (i + 1 == files.size()) {
        // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps a failure from printing two whole
        // traces.
        EXPECT_TRUE(replayed == original) << name << ": the replay's trace differs from the run's";
      } else {
        // The check for an empty trace is needed because every string starts with the empty one.
        EXPECT_TRUE(original.starts_with(replayed) && !replayed.empty())
            << name << ": an earlier run's replay is not the start of the session";
      }
    }
    // The recording had its own --data-dir and the replays had none, so anything a replay booked
    // would land here.
    EXPECT_TRUE(fs::is_empty(dir / "home")) << "a replay opens no data folder and books nothing";
  }
  fs::path dir;
};

TEST_F(Replays, AutopilotRunsReplayToTheSameTraceByteForByte) {
  for (const int seed : {1, 2, 3, 4, 5}) {
    const std::string name = "bot" + std::to_string(seed);
    recordAndReplay(name, "--bot --seed " + std::to_string(seed) + " --frames 20000 --trace-every 1");
    const std::vector<fs::path> files = runFiles(dir / ("data-" + name) / "replays");
    // The autopilot's session is one run without a restart, so the single file must reproduce the
    // full trace.
    ASSERT_EQ(files.size(), 1U);
    // Twenty runs of the autopilot's length stay under 200 kB.
    EXPECT_LT(fs::file_size(files[0]), 10000U) << files[0];
  }
}

TEST_F(Replays, AScriptedSessionWithPausesASaveMeContinueAndARestart) {
  // A key pause, a pause by the app going to the background, a save-me continue after a video,
  // a second death, a restart into a second run and a quit: every kind of choice is input.
  std::ofstream(dir / "s.txt") << "60 key pause\n90 key pause\n120 app pause\n150 app resume\n170 click ResumeButton\n"
                                  "1450 click WatchVideoButton\n1500 click WatchVideoButton\n"
                                  "1600 click RewardedVideoClose\n1650 click RewardedVideoClose\n"
                                  "1700 probe RestartButton\n2100 ad nofill\n2200 net offline\n"
                                  "3000 click RestartButton\n3200 click RestartButton\n3400 click RestartButton\n"
                                  "4000 drag 100,100 300,300 5\n4300 key p\n4400 focus lost\n4500 focus gained\n"
                                  "5000 quit\n";
  recordAndReplay("script", "--seed 5 --frames 8000 --script " + (dir / "s.txt").string() +
                                " --record NO=text:NO --record Orvik_TotalCoins=int:40");
  const std::string original = readFile(dir / "script.jsonl");
  // Equal traces prove little if the script's clicks hit nothing. These strings show that the
  // session did reach the save-me offer, the reward, the game-over popup, the probe and the quit.
  for (const char* needle : {"\"name\":\"saveme\",\"open\":true", "\"ad\",\"what\":\"reward\"",
                             "\"name\":\"gameover\",\"open\":true", "\"ev\":\"probe\"", "\"ev\":\"quit\""}) {
    EXPECT_NE(original.find(needle), std::string::npos) << "the session did not show " << needle;
  }
  // Two files also mean that recordAndReplay took both of its branches: the first run's trace as a
  // start of the session, the second's as the whole of it.
  EXPECT_EQ(runFiles(dir / "data-script" / "replays").size(), 2U) << "two runs: before and after the restart";
}

TEST_F(Replays, WatchReplayOnTheGameOverPopupPlaysTheRunJustSaved) {
  // Nobody steers: the run ends at its first obstacle, the save-me offer runs out and the
  // game-over popup comes up well before frame 2400 whatever the seed.
  std::ofstream(dir / "s.txt") << "2400 click WatchReplayButton\n2450 quit\n";
  const fs::path data = dir / "data";
  ASSERT_EQ(run("--seed 5 --frames 3000 --script " + (dir / "s.txt").string() + " --data-dir " + data.string() +
                " --trace " + (dir / "a.jsonl").string()),
            0);
  const std::string err = readFile(dir / "err.txt");
  const std::vector<fs::path> files = runFiles(data / "replays");
  ASSERT_EQ(files.size(), 1U);
  // The path is checked against the only saved file, so the popup must have picked the run that
  // just ended.
  EXPECT_NE(err.find("watch replay: '" + files[0].string() + "'"), std::string::npos) << err;
  // The toast is how the popup reports that there is nothing to play, so a successful watch must
  // not show one.
  EXPECT_EQ(readFile(dir / "a.jsonl").find("\"ev\":\"toast\""), std::string::npos);

  // A run whose replay could not be saved: the popup says so instead.
  const fs::path blocked = dir / "blocked";
  fs::create_directories(blocked);
  // A plain file under the folder's name makes creating the folder fail for any user, even one
  // whom file permissions would not stop.
  std::ofstream(blocked / "replays") << "a file where the folder would go";
  ASSERT_EQ(run("--seed 5 --frames 3000 --script " + (dir / "s.txt").string() + " --data-dir " + blocked.string() +
                " --trace " + (dir / "b.jsonl").string()),
            0);
  EXPECT_NE(readFile(dir / "b.jsonl").find("\"ev\":\"toast\""), std::string::npos);
}

TEST_F(Replays, ARunStartedFromRecordsReplaysFromThoseRecords) {
  // The first session (nobody steers) books a high score; the second starts from it, so its replay
  // must bring them along.
  const fs::path data = dir / "data";
  ASSERT_EQ(run("--seed 5 --frames 2500 --data-dir " + data.string()), 0);
  // Removes the first session's replays but keeps its records, so the file read by at(0) below is
  // the second session's.
  fs::remove_all(data / "replays");
  recordAndReplay("second", "--bot --seed 9 --frames 4000", data);
  const std::string text = readFile(runFiles(data / "replays").at(0));
  // The space after the key ends the match there, so a longer key with the same start would not
  // count.
  EXPECT_NE(text.find("store int Orvik_HighScore "), std::string::npos) << text.substr(0, 400);
}

TEST_F(Replays, TheFolderKeepsTheLastRunsAndTheBest) {
  const fs::path data = dir / "data";
  // The first session's run is the longest, so the best; the later ones push it out of the last
  // twenty but not out of the best file.
  ASSERT_EQ(run("--seed 1 --frames 600 --data-dir " + data.string()), 0);
  // Read now, because the file itself is gone by the time the later sessions are done.
  const std::string first = readFile(runFiles(data / "replays").at(0));
  // With the first session that makes 22 runs. Twenty are kept, so the two oldest go: the
  // 600-frame run and one of the 100-frame ones.
  for (int i = 0; i < 21; ++i) ASSERT_EQ(run("--seed 1 --frames 100 --data-dir " + data.string()), 0);
  const std::vector<fs::path> files = runFiles(data / "replays");
  EXPECT_EQ(files.size(), app::ReplayRecorder::kKeptRuns);
  // Compares contents, not names: the later runs stop at frame 100, so none of them can equal the
  // first.
  for (const fs::path& f : files) EXPECT_NE(readFile(f), first) << "the oldest runs are the ones let go";
  EXPECT_EQ(readFile(data / "replays" / app::ReplayRecorder::kBestName), first);
  for (auto& e : fs::directory_iterator(data / "replays")) {
    EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << "no temporary file left";
  }
}

TEST_F(Replays, AFolderThatCannotBeWrittenIsOneLineAndTheRunGoesOn) {
  const fs::path data = dir / "data";
  fs::create_directories(data);
  std::ofstream(data / "replays") << "a file where the folder would go";
  // The session must still end with status 0; the failed folder shows only as a line on the error
  // output.
  ASSERT_EQ(run("--bot --seed 2 --frames 3000 --data-dir " + data.string() + " --trace " + (dir / "a.jsonl").string()),
            0);
  const std::string err = readFile(dir / "err.txt");
  EXPECT_NE(err.find("replay: cannot make the folder"), std::string::npos) << err;
  // The same run without the trouble traces the same: saving never reaches the run.
  const fs::path clean = dir / "clean";
  ASSERT_EQ(run("--bot --seed 2 --frames 3000 --data-dir " + clean.string() + " --trace " + (dir / "b.jsonl").string()),
            0);
  EXPECT_EQ(readFile(dir / "a.jsonl"), readFile(dir / "b.jsonl"));
}

TEST_F(Replays, BadReplayFilesStopBeforeTheFirstFrameWithOneLine) {
  // This file parses without error and differs only in its version, so it is the version check
  // that has to refuse it.
  Replay other = everyKind();
  other.game = "laneshift 0.0.9";
  std::ofstream(dir / "old.lsreplay") << app::formatReplay(other);
  // The bad line is the third when the format line counts as the first, which is the number the
  // message must give.
  std::ofstream(dir / "junk.lsreplay") << "laneshift-replay 1\nseed 1\n5 exec sh\n";
  struct Case {
    std::string file;
    std::string mustContain;
  };
  // "." names the scratch folder itself: a path that exists but cannot be read as a file, and it
  // gets the same message as a missing one.
  for (const Case& c : std::vector<Case>{{"old.lsreplay", "recorded by 'laneshift 0.0.9'"},
                                         {"junk.lsreplay", "replay line 3"},
                                         {"missing.lsreplay", "cannot read replay"},
                                         {".", "cannot read replay"}}) {
    EXPECT_EQ(run("--replay " + (dir / c.file).string()), 2) << c.file;
    const std::string err = readFile(dir / "err.txt");
    EXPECT_NE(err.find(c.mustContain), std::string::npos) << c.file << ": " << err;
    // Exactly one newline in the whole error output, so neither a second message nor a usage text
    // may follow.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

}  // namespace
