// A start in a window with nothing to show it on: one line that names the cause and the way
// to run headless, a non-zero exit, nothing written; headless runs need no display at all.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class NoWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "laneshift-nowindow-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir_); }
  struct Outcome {
    int status;
    std::string out;
    std::string err;
  };
  Outcome run(const std::string& env, const std::string& args) {
    const std::string cmd =
        env + " " + LANESHIFT_BINARY + " " + args + " >" + (dir_ / "out").string() + " 2>" + (dir_ / "err").string();
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(dir_ / "out"), read(dir_ / "err")};
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(NoWindow, EachCauseIsNamedInOneLineAndTheRunStops) {
  struct Case {
    const char* what;
    const char* env;
    const char* cause;
  };
  const Case cases[] = {
      {"no display server", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
       "no display (no X or Wayland server"},
      {"a dead DISPLAY", "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:97", "cannot reach DISPLAY=:97"},
      {"a video driver without GL", "env SDL_VIDEODRIVER=dummy", "cannot open a window (dummy)"},
      // The GL driver keeps a few allocations it makes while failing until exit: a sanitized
      // build's leak report there is the driver's, not ours.
      {"GL older than 3.3", "env SDL_VIDEODRIVER=offscreen MESA_GL_VERSION_OVERRIDE=3.0 ASAN_OPTIONS=detect_leaks=0",
       "no OpenGL 3.3 core context"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path records = dir_ / "records";
    const Outcome o = run(c.env, "--frames 30 --data-dir " + records.string());
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(o.out, "");
    ASSERT_FALSE(o.err.empty());
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "exactly one line: " << o.err;
    EXPECT_NE(o.err.find(c.cause), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("--headless"), std::string::npos) << "says how to run without a window: " << o.err;
    EXPECT_FALSE(fs::exists(records)) << "nothing was set up before the window failed";
  }
}

TEST_F(NoWindow, TheHeadlessDemoNeedsNoDisplay) {
  const Outcome o = run("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
                        "--headless --bot --seed 7 --frames 2400 --trace - --data-dir " + (dir_ / "records").string());
  ASSERT_EQ(o.status, 0) << o.err;
  int actions = 0;
  for (std::size_t at = o.out.find("\"ev\":\"action\""); at != std::string::npos;
       at = o.out.find("\"ev\":\"action\"", at + 1))
    ++actions;
  EXPECT_GE(actions, 3) << "the autopilot steers";
}

}  // namespace
