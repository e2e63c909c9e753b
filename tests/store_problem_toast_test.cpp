/*
 * Runs the built game binary headless against a data folder whose save file is good, corrupt or
 * read-only, and checks the toasts its trace reports. Each case gets its own folder, where the
 * test first prepares the store, then starts the game with a trace and picks the toast events out
 * of that file. A damaged store must give exactly one toast with the expected text, a good one
 * none.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> toastLines(const std::string& trace) {
  std::vector<std::string> out;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"ev\":\"toast\"") != std::string::npos) out.push_back(line);
  }
  return out;
}

enum class Damage { None, Corrupt, ReadOnlyFile };

struct ToastCase {
  const char* name;
  Damage damage;
  const char* environment;  // before the command, e.g. a language
  const char* expected;     // the toast's text; nullptr when no toast may show
};

class StoreProblemToastTest : public ::testing::TestWithParam<ToastCase> {
 protected:
  void SetUp() override {
    // The process id and the case name keep test processes that run side by side out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("laneshift-toast-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    // Another user must reach the folder for the read-only case (the tests may run as root,
    // who writes through any mode).
    ::chmod(dir_.c_str(), 0777);
    ::chmod((dir_ / "data").c_str(), 0777);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The prefix is joined to the binary's path as it stands, so a prefix that is not empty must end
  // in a space. Returns the exit status, or -1 when the shell did not exit normally, which no
  // caller takes for success. The error output is overwritten by each run.
  int run(const std::string& prefix, const std::string& args) {
    const std::string cmd = prefix + LANESHIFT_BINARY + " " + args + " >/dev/null 2>" + (dir_ / "stderr.txt").string();
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  fs::path dir_;
};

TEST_P(StoreProblemToastTest, AStoreThatCannotKeepProgressIsToldOnce) {
  const ToastCase& c = GetParam();
  const fs::path data = dir_ / "data";
  const fs::path store = data / "settings.sqlite3";
  std::string asUser;
  switch (c.damage) {
    case Damage::None:
      break;
    case Damage::Corrupt: {
      std::ofstream(store, std::ios::binary) << "this is not a database, only some bytes that look like none";
      break;
    }
    case Damage::ReadOnlyFile:
      // A first, undamaged run writes a record so that there is a store file to make read-only.
      ASSERT_EQ(run("", "--headless --frames 1 --record Orvik_HighScore=int:812 --data-dir " + data.string()), 0);
      ::chmod(store.c_str(), 0444);
      asUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
      break;
  }
  // The trace sits beside the data folder; long enough to pass through the menus' scene loads.
  const fs::path trace = dir_ / "trace.jsonl";
  ::chmod(dir_.c_str(), 0777);
  // The shell takes the assignments in front of the command as its environment, so they must come
  // before setpriv, which passes them on to the game.
  ASSERT_EQ(run(std::string(c.environment) + " " + asUser,
                "--headless --frames 240 --data-dir " + data.string() + " --trace " + trace.string()),
            0)
      << readAll(dir_ / "stderr.txt");
  const std::vector<std::string> toasts = toastLines(readAll(trace));
  if (!c.expected) {
    // The message is built on failure only, so front() is not called on an empty list.
    EXPECT_TRUE(toasts.empty()) << toasts.front();
    return;
  }
  ASSERT_EQ(toasts.size(), 1u) << readAll(trace);
  EXPECT_NE(toasts[0].find(std::string("\"text\":\"") + c.expected + "\""), std::string::npos) << toasts[0];
}

// The case name goes into both the test's name and its folder, so it must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Stores, StoreProblemToastTest,
    ::testing::Values(ToastCase{"Good", Damage::None, "", nullptr},
                      ToastCase{"Corrupt", Damage::Corrupt, "",
                                "Saved progress could not be read; it was kept aside and a new save was started"},
                      ToastCase{"ReadOnly", Damage::ReadOnlyFile, "LANGUAGE= LC_ALL=C",
                                "Progress can't be saved: the save file is read-only"},
                      ToastCase{"ReadOnlyInSpanish", Damage::ReadOnlyFile, "LANGUAGE= LC_ALL=es_ES.UTF-8",
                                "No se puede guardar el progreso: the save file is read-only"}),
    [](const ::testing::TestParamInfo<ToastCase>& p) { return std::string(p.param.name); });

}  // namespace
