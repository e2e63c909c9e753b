// The headless runner as a user meets it: the real binary, its exit status, its one-line
// refusals, and a trace that is the same byte for byte for the same seed, script and records.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Starts the built game binary as a separate process and judges it by exit status, captured output
// and the files it leaves. Most tests go through run(), which sends both streams to files in a
// TempDir and reads them back into an Outcome; the single-copy test spawns its first process
// itself, because run() waits for the end. Where exact codes are checked, 0 is a good run, 1 a
// failed write and 2 a refusal at the start. Runs that share a data directory within one test
// depend on order, since the later ones read what the earlier ones stored.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Owns a fresh folder and deletes it with everything inside when it goes out of scope. Pass it by
// reference: a copy would delete the same folder when it ended.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable string and not a
    // literal.
    std::string pattern = (fs::temp_directory_path() / "laneshift-runner-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // With an error code, remove_all reports a failure there instead of throwing, and an exception
    // leaving a destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, with no error.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the game binary with `args` (a shell-quoted string), capturing both streams (standard
// output goes to `stdoutTo` instead when one is given).
Outcome run(const TempDir& dir, const std::string& args, const std::string& stdoutTo = "") {
  const fs::path out = dir.path() / "stdout.txt";
  const fs::path err = dir.path() / "stderr.txt";
  // The arguments reach the shell as they are, so a case can include a redirection such as "<DIR",
  // and a path with spaces would need its own quotes. When stdoutTo is given, stdout.txt is not
  // written and `out` does not hold this run's output.
  const std::string cmd = std::string(LANESHIFT_BINARY) + " " + args + " >" +
                          (stdoutTo.empty() ? out.string() : stdoutTo) + " 2>" + err.string();
  const int raw = std::system(cmd.c_str());
  Outcome o;
  // std::system returns a wait status, not an exit code, so it has to be unpacked. -1 stands for a
  // shell that did not exit normally.
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = readFile(out);
  o.err = readFile(err);
  return o;
}

// Counts line ends, so a last line without one is not counted. A result of 1 therefore also means
// that the message was properly ended.
int lineCount(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

struct Refusal {
  const char* name;
  std::string args;      // after --headless --frames 5 (and --data-dir unless given)
  std::string script;    // written to DIR/script.txt when not empty
  const char* expected;  // a piece of the one-line message
};

// "DIR" in the arguments stands for the case's own temporary folder.
class RunnerRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(RunnerRefuses, WithOneLineAndNonZeroStatus) {
  const Refusal& r = GetParam();
  TempDir dir;
  // Written before the run and left out when empty. The DataDirIsAFile case uses the same file as
  // a path that exists but is not a folder.
  if (!r.script.empty()) std::ofstream(dir.path() / "script.txt") << r.script;
  std::string args = r.args;
  for (std::size_t at = args.find("DIR"); at != std::string::npos; at = args.find("DIR"))
    args.replace(at, 3, dir.path().string());
  // Cases that test --data-dir bring their own. The others get a folder inside the temporary one,
  // so they stay away from the user's real records.
  const std::string data =
      args.find("--data-dir") == std::string::npos ? " --data-dir " + (dir.path() / "data").string() : "";
  const Outcome o = run(dir, "--headless --frames 5" + data + " " + args);
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find(r.expected), std::string::npos) << o.err;
  // Counting starts at the program's prefix, so text printed before it does not matter. If the
  // prefix is missing, substr throws and GoogleTest reports the test as failed.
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
        Refusal{"DataDirIsAFile", "--data-dir DIR/script.txt", "a file\n", "unusable data directory"},
        Refusal{"DataDirTakesNoFiles", "--data-dir /proc/self", "", "unusable data directory '/proc/self'"},
        Refusal{"ScriptWithoutEnd", "--script /dev/zero", "", "cannot read script '/dev/zero': longer than"},
        Refusal{"StandardInputThatCannotBeRead", "--script - <DIR", "", "cannot read script '-'"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Every regular file under `root`, relative path -> bytes.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  // The two capture files are left out because run() rewrites them in the same folder, which would
  // make a before and after comparison differ.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().filename() != "stdout.txt" && e.path().filename() != "stderr.txt")
      out[fs::relative(e.path(), root).string()] = readFile(e.path());
  return out;
}

// A run never writes over what it reads or keeps, under any name; and it refuses before it
// opens anything, so every file is left as it was.
TEST(Runner, OutputsOntoTheStoreOrTheScriptAreRefusedAndNothingIsTouched) {
  const struct {
    const char* name;
    std::string args;  // DIR: the case's folder; the data directory is DIR/data
    const char* expected;
  } cases[] = {
      {"trace onto the script", "--script DIR/s.txt --trace DIR/s.txt", "is the script this run reads"},
      {"trace onto the script by another name", "--script DIR/s.txt --trace DIR/data/../s.txt", "is the script"},
      {"trace onto the store", "--trace DIR/data/settings.sqlite3", "is the settings store"},
      {"trace onto its log", "--trace DIR/data/settings.sqlite3-wal", "is the settings store"},
      {"trace onto a store set aside", "--trace DIR/data/settings.sqlite3.unreadable-1", "is the settings store"},
      {"trace through a hard link", "--trace DIR/hard", "is the settings store"},
      {"trace through a link to a missing journal", "--trace DIR/link", "is the settings store"},
      {"screenshot onto the store", "--screenshot 3:DIR/data/settings.sqlite3", "is the settings store"},
      {"screenshot onto the script", "--script DIR/s.txt --screenshot 3:DIR/s.txt", "is the script"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string data = " --data-dir " + (dir.path() / "data").string();
    // A first, successful run creates a real store with a record in it. It has to come first,
    // since the hard link below needs an existing file.
    ASSERT_EQ(run(dir, "--headless --frames 1 --record Orvik_TotalCoins=int:7" + data).status, 0);
    std::ofstream(dir.path() / "s.txt") << "2 swipe up\n3 quit\n";
    std::ofstream(dir.path() / "data" / "settings.sqlite3.unreadable-1") << "kept bytes";
    // The hard link is the store itself under an unrelated name, so comparing paths cannot reveal
    // it. The symbolic link is the opposite case: its target does not exist yet, so there is no
    // file to compare and the name it leads to has to be worked out.
    fs::create_hard_link(dir.path() / "data" / "settings.sqlite3", dir.path() / "hard");
    fs::create_symlink(dir.path() / "data" / "settings.sqlite3-journal", dir.path() / "link");
    // Taken after the setup and before the run under test, so a difference can come only from that
    // run.
    const auto before = snapshot(dir.path());
    std::string args = c.args;
    for (std::size_t at = args.find("DIR"); at != std::string::npos; at = args.find("DIR"))
      args.replace(at, 3, dir.path().string());
    const Outcome o = run(dir, "--headless --frames 5" + data + " " + args);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(c.expected), std::string::npos) << o.err;
    EXPECT_EQ(lineCount(o.err), 1) << o.err;
    // Compared as a plain truth value, so a failure does not print the database's bytes.
    EXPECT_TRUE(snapshot(dir.path()) == before) << "a file changed";
    // Opening "link" for writing would create this file through the link. Its absence shows that
    // the refusal came before the open.
    EXPECT_FALSE(fs::exists(dir.path() / "data" / "settings.sqlite3-journal"));
  }
}

// A trace, a dump or help text that does not reach its file is a failed run, not a short one.
TEST(Runner, WriteErrorsEndTheRunWithANonZeroStatus) {
  // /dev/full opens normally and then fails each write with "No space left on device", so the
  // error appears only once data is written out. The rows cover a trace to a file, a trace to
  // standard output, the record dump and the two informational options.
  const struct {
    const char* args;
    const char* stdoutTo;
    const char* expected;
  } cases[] = {
      {"--headless --frames 30 --trace /dev/full", "", "cannot write trace '/dev/full': No space left on device"},
      {"--headless --frames 30 --trace -", "/dev/full", "cannot write trace '-': No space left on device"},
      {"--headless --frames 1 --dump-records", "/dev/full", "cannot write standard output: No space left on device"},
      {"--help", "/dev/full", "cannot write standard output"},
      {"--version", "/dev/full", "cannot write standard output"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    TempDir dir;
    const Outcome o = run(dir, std::string(c.args) + " --data-dir=" + (dir.path() / "data").string(), c.stdoutTo);
    // Status 1, not the 2 of a refusal: the arguments were accepted and the failure came while
    // writing.
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(c.expected), std::string::npos) << o.err;
    EXPECT_EQ(lineCount(o.err.substr(o.err.find("laneshift: "))), 1) << o.err;
  }
}

// Two copies on one store would each read-modify-write the coin total from their own memory.
// While one runs, every other copy is refused in one line; once it has ended, the next starts.
TEST(Runner, OneCopyOfTheGameHoldsADataDirectoryAtATime) {
  TempDir dir;
  const fs::path data = dir.path() / "data";
  pid_t pid = 0;
  const std::string dataArg = data.string();
  // The frame count is far beyond what the test needs, so the first copy is still running while
  // the others are tried. The entry made from dataArg points into that string, which must live
  // until the spawn, and the list ends with a null pointer as posix_spawn requires.
  const char* argv[] = {LANESHIFT_BINARY, "--headless", "--bot",         "--frames",
                        "100000000",      "--data-dir", dataArg.c_str(), nullptr};
  // Sends the first copy's standard error to /dev/null, so its messages do not mix with the test's
  // own.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  ASSERT_EQ(::posix_spawn(&pid, LANESHIFT_BINARY, &quiet, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&quiet);
  // Wait until the first copy holds the folder.
  bool held = false;
  // Tries up to 500 times with 10 ms between, so about five seconds before giving up.
  for (int i = 0; i < 500 && !held; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int fd = ::open(data.c_str(), O_RDONLY | O_DIRECTORY);
    // The folder may not exist until the first copy has created it.
    if (fd < 0) continue;
    // A lock that cannot be taken without waiting means the first copy has it. If it is taken here
    // instead, the close below gives it back and the loop tries again.
    held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
  }
  ASSERT_TRUE(held) << "the first copy never took the data directory";
  // Repeated to show that a refused copy does not loosen the first one's hold. Each tries to store
  // 99 coins, a value looked for again at the end.
  for (int copy = 0; copy < 3; ++copy) {
    const Outcome o =
        run(dir, "--headless --frames 5 --record Orvik_TotalCoins=int:99 --dump-records --data-dir " + data.string());
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "") << "a refused run shows no records";
    EXPECT_EQ(o.err, "laneshift: the game is already running with the data directory '" + data.string() +
                         "' (one copy at a time keeps its records whole)\n");
  }
  ::kill(pid, SIGKILL);
  // Waiting for the killed process makes sure it is gone, and its lock with it, before the next
  // copy starts.
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The kernel drops the lock with the process, however it ends.
  const Outcome after = run(dir, "--headless --frames 1 --dump-records --data-dir " + data.string());
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(after.out.find("\"Orvik_TotalCoins\":99"), std::string::npos)
      << "a refused copy wrote nothing: " << after.out;
}

// As an unprivileged user (file modes do not bind root): a folder the game cannot use is
// refused at start; a read-only folder with a good store inside is used read-only, its records
// read and shown, and the log says it cannot be written.
TEST(Runner, AnUnusableDataDirectoryIsRefusedAndAReadOnlyOneIsRead) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  // Under root the game is started as user 65534 with no extra groups; otherwise the current user
  // already serves.
  const std::string asUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  // Does the same as run() with the user change in front. That prefix applies to the game alone:
  // the shell opens the capture files as the test's own user.
  auto runAs = [&](const std::string& args) {
    const fs::path out = dir.path() / "stdout.txt";
    const fs::path err = dir.path() / "stderr.txt";
    const std::string cmd = asUser + LANESHIFT_BINARY + " " + args + " >" + out.string() + " 2>" + err.string();
    const int raw = std::system(cmd.c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = readFile(out);
    o.err = readFile(err);
    return o;
  };
  ::chmod(dir.path().c_str(), 0777);
  const fs::path good = dir.path() / "good";
  // Creates the store while the parent folder is open to everyone, so that the unprivileged user
  // can make "good" and write in it. Write permission is taken away only afterwards.
  ASSERT_EQ(runAs("--headless --frames 1 --record Orvik_HighScore=int:812 --data-dir " + good.string()).status, 0);
  ::chmod(good.c_str(), 0555);
  const fs::path closed = dir.path() / "closed";
  const fs::path empty = dir.path() / "empty";
  // Both are made with normal modes and restricted after. "closed" cannot even be entered, while
  // "empty" can be read but holds no store and does not allow one to be created.
  fs::create_directory(closed);
  fs::create_directory(empty);
  ::chmod(closed.c_str(), 0000);
  ::chmod(empty.c_str(), 0555);

  const Outcome readOnly =
      runAs("--headless --frames 1 --dump-records --record Orvik_TotalCoins=int:5 --data-dir " + good.string());
  EXPECT_EQ(readOnly.status, 0) << readOnly.err;
  // 812 comes from the store and 5 from this session's own --record, so a value that cannot be
  // saved still counts while the run lasts.
  EXPECT_EQ(readOnly.out, "{\"Orvik_HighScore\":812,\"Orvik_TotalCoins\":5}\n");
  EXPECT_NE(readOnly.err.find("cannot be written"), std::string::npos) << readOnly.err;
  EXPECT_EQ(readOnly.err.find("cannot be read"), std::string::npos) << readOnly.err;

  for (const fs::path& unusable : {closed, empty}) {
    const Outcome o = runAs("--headless --frames 1 --data-dir " + unusable.string());
    EXPECT_EQ(o.status, 2) << unusable;
    // Searching backwards from position 0 can match only at the start, so the message must begin
    // with this text.
    EXPECT_EQ(o.err.rfind("laneshift: unusable data directory '" + unusable.string() + "': ", 0), 0u) << o.err;
    EXPECT_EQ(lineCount(o.err), 1) << o.err;
  }
  // Gives the permissions back for the last run and so that TempDir can empty the folders when it
  // is destroyed.
  for (const fs::path& p : {good, closed, empty}) ::chmod(p.c_str(), 0755);
  // Zero frames and no --record, so the dump shows just what is on disk: the 5 from the read-only
  // session must be gone.
  const Outcome kept = run(dir, "--headless --frames 0 --dump-records --data-dir " + good.string());
  EXPECT_EQ(kept.out, "{\"Orvik_HighScore\":812}\n") << "the read-only session changed nothing";
}

TEST(Runner, RunsTenThousandFramesAndWritesATrace) {
  TempDir dir;
  const fs::path trace = dir.path() / "trace.jsonl";
  const Outcome o = run(dir, "--headless --seed 3 --frames 10000 --trace " + trace.string() + " --data-dir " +
                                 (dir.path() / "data").string());
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string t = readFile(trace);
  // At least this many, not exactly, because the number of events depends on how the run goes.
  EXPECT_GE(lineCount(t), 10000 + 2)
      << "a frame line per frame, the seed's log line, the scene event, the run's events";
  // 10000 frames at 60 a second are 166.67 s. The full row of digits also fixes how the trace
  // prints its numbers.
  EXPECT_NE(t.find("{\"f\":10000,\"t\":166.66666666666666,\"ts\":1,\"scene\":\"Game2\""), std::string::npos)
      << "the run scene is the headless default";
  EXPECT_EQ(t.find("{\"f\":10001"), std::string::npos);
}

TEST(Runner, SameSeedScriptAndRecordsGiveTheSameTraceByteForByte) {
  TempDir dir;
  std::ofstream(dir.path() / "s.txt") << "5 swipe up\n30 key pause\n40 click Nothing\n90 app pause\n91 app resume\n";
  // Each run gets its own data directory and trace file, so records saved by one cannot change the
  // next and the seed is the one input that differs.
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
  // Guards the comparison above, which would also hold if the seed were ignored.
  EXPECT_NE(a, c) << "the seed reaches the game: coins and cubes take other lanes";
  EXPECT_NE(a.find("\"ev\":\"record\",\"key\":\"Orvik_TotalCoins\",\"value\":5"), std::string::npos);
  EXPECT_NE(a.find("\"ev\":\"log\",\"text\":\"click: no active button named 'Nothing'\""), std::string::npos);
}

TEST(Runner, RecordsPersistAcrossRunsAndDumpAsOneObject) {
  TempDir dir;
  const std::string data = " --data-dir " + (dir.path() / "data").string();
  ASSERT_EQ(
      run(dir, "--headless --frames 1 --record Orvik_HighScore=int:120 --record Orvik_soundMuted=text:Muted" + data)
          .status,
      0);
  // A separate process with no frames and no --record, so both values must come from the store.
  // The int is printed as a bare number, the text in quotes.
  const Outcome o = run(dir, "--headless --frames 0 --dump-records" + data);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "{\"Orvik_HighScore\":120,\"Orvik_soundMuted\":\"Muted\"}\n");
}

TEST(Runner, SecondsLimitCountsFrameTimeAndScriptQuitEndsTheRun) {
  TempDir dir;
  std::ofstream(dir.path() / "q.txt") << "25 quit\n";
  const fs::path trace = dir.path() / "t.jsonl";
  const std::string common = " --trace " + trace.string() + " --data-dir " + (dir.path() / "d").string();
  // 2 s at 30 frames a second are 60 frames, so frame 60 must be in the trace and frame 61 must
  // not.
  ASSERT_EQ(run(dir, "--headless --fps 30 --seconds 2" + common).status, 0);
  std::string t = readFile(trace);
  EXPECT_NE(t.find("{\"f\":60,"), std::string::npos);
  EXPECT_EQ(t.find("{\"f\":61,"), std::string::npos);

  // Writes to the same trace path as the run before, which went past frame 26. The last check
  // therefore also needs the old trace to be replaced and not added to.
  ASSERT_EQ(run(dir, "--headless --frames 100 --script " + (dir.path() / "q.txt").string() + common).status, 0);
  t = readFile(trace);
  EXPECT_NE(t.find("{\"f\":25,\"ev\":\"quit\"}"), std::string::npos);
  EXPECT_EQ(t.find("{\"f\":26,"), std::string::npos);
}

}  // namespace
