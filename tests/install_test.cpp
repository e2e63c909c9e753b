// Where the game finds its data, and what `make install` lays out: the executable, the data
// folder beside it, the desktop entry, icons and metainfo, and a game that runs from there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/render/png_file.h"
#include "platform/data_dir.h"
#include "platform/localization.h"
#include "platform/video_clip.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a scratch folder, and a shell whose output lands in one file there. Each sh call
// overwrites that file, so output() shows the latest command only.
class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique letters over the X's in place, so the pattern has to be a writable
    // string.
    std::string pattern = (fs::temp_directory_path() / "laneshift-install-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir_); }
  int sh(const std::string& command) {
    // The redirection is appended to the text, so in a chain such as "cd / && game" it covers only
    // the last command.
    const int raw = std::system((command + " >" + (dir_ / "out.txt").string() + " 2>&1").c_str());
    // A command that did not exit normally, for example one killed by a signal, gives -1, which no
    // exit status can equal.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string output() const {
    std::ifstream in(dir_ / "out.txt");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(Install, TheDataFolderIsFoundBesideTheExecutable) {
  struct Case {
    const char* what;
    std::vector<std::string> dirs;  // made under the scratch folder
    const char* executable;
    const char* expected;  // empty: none
  };
  // The rows share the scratch folder, so each uses its own top folder (usr, build, p, q, r) and
  // cannot find another row's data. Either a clips or a locale folder inside is enough to count as
  // data. Only folders are made: the executable is just a path and need not exist.
  const Case cases[] = {
      {"installed", {"usr/bin", "usr/share/laneshift/clips"}, "usr/bin/laneshift", "usr/share/laneshift"},
      {"a build tree", {"build/data/locale"}, "build/laneshift", "build/data"},
      {"both: the installed one wins",
       {"p/bin/data/clips", "p/share/laneshift/locale"},
       "p/bin/laneshift",
       "p/share/laneshift"},
      {"an empty share folder is not data", {"q/bin", "q/share/laneshift"}, "q/bin/laneshift", ""},
      {"nothing", {"r/bin"}, "r/bin/laneshift", ""},
  };
  for (const Case& c : cases) {
    for (const std::string& d : c.dirs) fs::create_directories(dir_ / d);
    const fs::path found = platform::dataDirFor(dir_ / c.executable);
    // Paths compare by their text, not by what they point to, so the expected one is normalized
    // first and the result must come without ".." steps.
    EXPECT_EQ(found, *c.expected ? (dir_ / c.expected).lexically_normal() : fs::path()) << c.what;
  }
  // This very process, wherever it was started from: the build tree's folder.
  EXPECT_EQ(fs::weakly_canonical(platform::dataDir()), fs::weakly_canonical(fs::path(LANESHIFT_BUILD_DIR) / "data"));
}

TEST_F(Install, MakeInstallLaysOutTheGameAndItRunsFromAnywhere) {
  const fs::path root = dir_ / "root";
  // DESTDIR goes in front of the prefix, so the files land in root/opt/ls under the scratch folder
  // and nothing is written to the real /opt.
  ASSERT_EQ(sh("DESTDIR=" + root.string() + " cmake --install " + LANESHIFT_BUILD_DIR + " --prefix /opt/ls"), 0)
      << output();
  const fs::path prefix = root / "opt/ls";
  const std::string id = LANESHIFT_APP_ID;
  for (const char* file : {"bin/laneshift", "share/laneshift/clips/intro.webm", "share/laneshift/clips/reward.webm"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  }
  for (const platform::Language& l : platform::kLanguages) {
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/laneshift/locale" / l.code / "LC_MESSAGES/laneshift.mo")) << l.code;
  }
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string s = std::to_string(size);
    const fs::path png = prefix / "share/icons/hicolor" / (s + "x" + s) / "apps" / (id + ".png");
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> rgba;
    std::string error;
    // Must stop the test on failure, since the checks below index into the pixels.
    ASSERT_TRUE(engine::readPng(png.string(), w, h, rgba, error)) << png << ": " << error;
    EXPECT_EQ(w, size);
    EXPECT_EQ(h, size);
    EXPECT_EQ(rgba[3], 0) << "the corners are transparent";
    // The alpha byte of the middle pixel, at four bytes a pixel. For size 16 that is (8 * 16 + 8)
    // * 4 + 3 = 547. It must be opaque, which catches an icon that was written fully transparent.
    EXPECT_EQ(rgba[(static_cast<std::size_t>(size / 2) * static_cast<std::size_t>(size) +
                    static_cast<std::size_t>(size / 2)) *
                       4 +
                   3],
              255);
  }
  const fs::path desktop = prefix / "share/applications" / (id + ".desktop");
  const fs::path metainfo = prefix / "share/metainfo" / (id + ".metainfo.xml");
  ASSERT_TRUE(fs::is_regular_file(desktop));
  ASSERT_TRUE(fs::is_regular_file(metainfo));

  // The installed copy finds the installed data, and the data works.
  const fs::path data = platform::dataDirFor(prefix / "bin/laneshift");
  EXPECT_EQ(data, (prefix / "share/laneshift").lexically_normal());
  engine::setLogToStderr(false);
  {
    // The installed folder is passed in by path, so these lookups cannot fall back on the build
    // tree's data.
    platform::Localization localization(data / "locale");
    ASSERT_TRUE(localization.setLanguage("Italian"));
    EXPECT_EQ(localization.translate("NOInternet"), "Nessuna connessione a Internet");
    platform::VideoClip intro = platform::VideoClip::open(data / "clips/intro.webm");
    EXPECT_TRUE(intro.isValid()) << intro.failure();
  }
  engine::setLogToStderr(true);
  // Started from an unrelated folder, the installed game runs: nothing ties it to the build tree.
  EXPECT_EQ(sh("cd / && " + (prefix / "bin/laneshift").string() + " --headless --frames 5 --data-dir " +
               (dir_ / "records").string()),
            0)
      << output();

  // The validators are optional tools: "command -v" fails where one is not installed, and its
  // check is then skipped.
  if (sh("command -v desktop-file-validate") == 0) {
    EXPECT_EQ(sh("desktop-file-validate " + desktop.string()), 0) << output();
    EXPECT_EQ(output(), "") << "no warnings either";
  }
  if (sh("command -v appstreamcli") == 0) {
    // Validates without network access, so the result does not depend on a connection.
    EXPECT_EQ(sh("appstreamcli validate --no-net " + metainfo.string()), 0) << output();
  }
}

}  // namespace
