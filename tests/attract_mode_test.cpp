// The attract mode: what counts as a press, and through the real binary headless, an idle main
// menu that plays a run booking nothing, every device's first press bringing the menu back at
// once without the menu acting on it, and a session that went through it replaying the same.
#include "app/attract_mode.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/input.h"

namespace {

namespace fs = std::filesystem;

TEST(AttractPress, PressesOfEveryDeviceCountMotionAndReleasesDoNot) {
  struct Case {
    const char* what;
    std::function<void(engine::Input&)> feed;
    bool press;
  };
  const std::vector<Case> cases = {
      {"nothing", [](engine::Input&) {}, false},
      {"mouse motion",
       [](engine::Input& in) {
         in.mouseMoved({300, 200});
       },
       false},
      {"a key released", [](engine::Input& in) { in.keyReleased(engine::Key::A); }, false},
      {"a key", [](engine::Input& in) { in.keyPressed(engine::Key::F12); }, true},
      {"a mouse button",
       [](engine::Input& in) {
         in.mousePressed(2, {1, 1});
       },
       true},
      {"a touch",
       [](engine::Input& in) {
         in.touchBegan(3, {5, 5});
       },
       true},
      {"a pad button", [](engine::Input& in) { in.gamepadButtonPressed(engine::GamepadButton::Start); }, true},
      {"a stick push",
       [](engine::Input& in) {
         in.gamepadStickMoved({0.9F, 0.0F});
       },
       true},
  };
  for (const Case& c : cases) {
    engine::Input in;
    in.setGamepadConnected(true);
    in.beginFrame();
    c.feed(in);
    in.beginFrame();
    EXPECT_EQ(app::AttractMode::anyPress(in), c.press) << c.what;
    in.beginFrame();  // the next frame: a press is an edge, not a state
    EXPECT_FALSE(app::AttractMode::anyPress(in)) << c.what << ", a frame later";
  }
}

// One trace line read for the fields the checks need.
struct Line {
  long long f = 0;
  std::string text;
  bool is(const char* needle) const { return text.find(needle) != std::string::npos; }
  std::optional<long long> number(const char* key) const {
    const std::string k = std::string("\"") + key + "\":";
    const std::size_t at = text.find(k);
    if (at == std::string::npos) return std::nullopt;
    return std::stoll(text.substr(at + k.size()));
  }
};

class Attract : public ::testing::Test {
 protected:
  // 30 s at 60 frames a second from the first frame; the run starts loading in that frame.
  static constexpr long long kStartFrame = 1800;

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "laneshift-attract-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    fs::create_directories(dir / "home");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs the game headless with `script`; its standard output in out.txt. Exit status.
  int run(const std::string& args, const std::string& script = {}) {
    std::string cmd = "HOME=" + (dir / "home").string() + " XDG_DATA_HOME=" + (dir / "home").string() + " " +
                      LANESHIFT_BINARY + " --headless " + args;
    if (!script.empty()) {
      std::ofstream(dir / "s.txt") << script;
      cmd += " --script " + (dir / "s.txt").string();
    }
    cmd += " >" + (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string();
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  static std::vector<Line> lines(const fs::path& trace) {
    std::ifstream in(trace);
    std::vector<Line> out;
    std::string text;
    while (std::getline(in, text)) {
      Line l;
      l.text = text;
      l.f = std::stoll(text.substr(text.find("\"f\":") + 4));
      out.push_back(std::move(l));
    }
    return out;
  }
  static const Line* first(const std::vector<Line>& ls, const char* needle, long long from = 0) {
    for (const Line& l : ls) {
      if (l.f >= from && l.is(needle)) return &l;
    }
    return nullptr;
  }
  std::size_t replayFiles(const fs::path& data) const {
    std::size_t n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(data / "replays", ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      n += it->path().filename().string().starts_with("run-") ? 1 : 0;
    }
    return n;
  }
  fs::path dir;
};

TEST_F(Attract, AnIdleMenuPlaysARunThatBooksNothingAndAKeyLeavesItAtOnce) {
  const fs::path data = dir / "data";
  const std::string session = "--scene StartUpLoading --seed 4 --data-dir " + data.string() +
                              " --record Orvik_LanguageSelected=text:English --record Orvik_TotalCoins=int:25"
                              " --record Orvik_HighScore=int:7 --dump-records";
  // The records as the player left them: one short session on the menu.
  ASSERT_EQ(run(session + " --frames 60"), 0) << readFile(dir / "err.txt");
  const std::string before = readFile(dir / "out.txt");
  ASSERT_NE(before.find("\"Orvik_TotalCoins\":25"), std::string::npos) << before;

  // A minute of attract mode, then the back key, which on the menu would ask to press again.
  const long long press = kStartFrame + 3600;
  ASSERT_EQ(run(session + " --frames " + std::to_string(press + 120) + " --trace " + (dir / "t.jsonl").string(),
                std::to_string(press) + " key back\n" + std::to_string(press + 60) + " key back\n"),
            0)
      << readFile(dir / "err.txt");
  EXPECT_EQ(readFile(dir / "out.txt"), before) << "the real store's records changed";
  EXPECT_EQ(replayFiles(data), 0U) << "an attract run was saved as a replay";

  const std::vector<Line> ls = lines(dir / "t.jsonl");
  const Line* start = first(ls, "\"ev\":\"attract\",\"op\":\"start\"");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->f, kStartFrame);
  EXPECT_EQ(start->number("run"), 1);
  const Line* end = first(ls, "\"ev\":\"attract\",\"op\":\"end\"");
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->f, press);

  // The run was a real one: it scored and took coins, in the run scene.
  long long score = 0;
  long long coins = 0;
  for (const Line& l : ls) {
    if (l.f <= start->f || l.f > end->f || !l.is("\"run\":{")) continue;
    score = std::max(score, l.number("score").value_or(0));
    coins = std::max(coins, l.number("coin").value_or(0));
  }
  EXPECT_GT(score, 0);
  EXPECT_GT(coins, 0);

  for (const Line& l : ls) {
    if (l.f > start->f && l.f <= end->f + 1) {
      EXPECT_FALSE(l.is("\"ev\":\"record\"")) << "booked: " << l.text;
    }
    if (l.f >= end->f && l.f < press + 60) {
      EXPECT_FALSE(l.is("\"ev\":\"toast\"")) << "the menu acted on the press: " << l.text;
    }
  }
  // The menu's back key is as it was: a first press asks for a second one and quits nothing.
  const Line* hint = first(ls, "\"ev\":\"toast\"", press + 60);
  ASSERT_NE(hint, nullptr) << "no exit hint on the first back press in the menu";
  EXPECT_TRUE(hint->is("Press Back Again to Exit")) << hint->text;
  EXPECT_EQ(first(ls, "\"ev\":\"quit\""), nullptr) << "the menu quit on its first back press";
  // The menu is back in the next frame.
  const Line* next = first(ls, "\"scene\":", end->f + 1);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->f, end->f + 1);
  EXPECT_TRUE(next->is("\"scene\":\"StartUpLoading\"")) << next->text;
}

TEST_F(Attract, EveryDevicesFirstPressBringsBackAMenuThatWorks) {
  struct Case {
    const char* press;
  };
  const long long press = kStartFrame + 300;
  for (const Case c :
       {Case{"key space"}, Case{"touch 640,360 640,360 1"}, Case{"drag 640,360 640,360 1"}, Case{"pad a"}}) {
    // After the press the menu's PLAY leads to the roster as ever.
    const std::string script = std::to_string(press) + " " + c.press + "\n" + std::to_string(press + 60) +
                               " click Playbutton\n" + std::to_string(press + 120) + " quit\n";
    ASSERT_EQ(run("--scene StartUpLoading --seed 8 --frames 5000 --data-dir " + (dir / "data").string() +
                      " --record Orvik_LanguageSelected=text:English --trace " + (dir / "t.jsonl").string(),
                  script),
              0)
        << c.press << ": " << readFile(dir / "err.txt");
    const std::vector<Line> ls = lines(dir / "t.jsonl");
    const Line* end = first(ls, "\"ev\":\"attract\",\"op\":\"end\"");
    ASSERT_NE(end, nullptr) << c.press;
    EXPECT_EQ(end->f, press) << c.press;
    const Line* menu = first(ls, "\"ev\":\"scene\"", press);
    ASSERT_NE(menu, nullptr) << c.press;
    EXPECT_TRUE(menu->is("\"name\":\"StartUpLoading\"")) << c.press << ": " << menu->text;
    EXPECT_LE(menu->f, press + 1) << c.press;
    const Line* roster = first(ls, "\"ev\":\"scene\",\"name\":\"PlayerSelection\"", press);
    ASSERT_NE(roster, nullptr) << c.press << ": PLAY did not reach the roster";
    EXPECT_EQ(first(ls, "\"ev\":\"attract\",\"op\":\"start\"", press), nullptr) << c.press;
  }
}

TEST_F(Attract, AnOpenHelpOrAboutPanelHoldsItOffUntilClosed) {
  struct Case {
    const char* button;
    const char* shown;  // the menu section's field while the panel is open
  };
  for (const Case c : {Case{"Helpbutton_1", "\"help\":true"}, Case{"AboutButton_1", "\"about\":true"}}) {
    // Opened at 5 s, closed by the back key at 50 s: the idle time starts again there.
    const std::string script = std::string("300 click ") + c.button + "\n3000 key back\n";
    ASSERT_EQ(run("--scene StartUpLoading --seed 2 --frames 5000 --data-dir " + (dir / "data").string() +
                      " --record Orvik_LanguageSelected=text:English --trace " + (dir / "t.jsonl").string(),
                  script),
              0)
        << c.button << ": " << readFile(dir / "err.txt");
    const std::vector<Line> ls = lines(dir / "t.jsonl");
    ASSERT_NE(first(ls, c.shown), nullptr) << c.button << " opened no panel";
    const Line* start = first(ls, "\"ev\":\"attract\",\"op\":\"start\"");
    ASSERT_NE(start, nullptr) << c.button;
    EXPECT_EQ(start->f, 3000 + kStartFrame) << c.button;
  }
}

TEST_F(Attract, ASessionThroughAttractModeAndARealRunReplaysTheSame) {
  // A runner that can neither jump nor change lanes meets its first cube soon: a game over and a
  // second attract run well within 70 s, then a real run the autopilot plays, which ends too.
  const long long press = kStartFrame + 4200;
  const std::string script = std::to_string(press) + " key space\n" + std::to_string(press + 60) +
                             " click Playbutton\n" + std::to_string(press + 120) + " click PlayButton\n";
  const fs::path data = dir / "data";
  ASSERT_EQ(run("--scene StartUpLoading --bot --seed 6 --set JumpScript.moveSpeed=0 --set JumpScript.jumpSpeed=0"
                " --frames " +
                    std::to_string(press + 3000) + " --data-dir " + data.string() +
                    " --record Orvik_LanguageSelected=text:English --trace " + (dir / "a.jsonl").string(),
                script),
            0)
      << readFile(dir / "err.txt");
  const std::string original = readFile(dir / "a.jsonl");
  EXPECT_NE(original.find("\"op\":\"start\",\"run\":2"), std::string::npos) << "no second attract run";
  ASSERT_EQ(replayFiles(data), 1U) << "the real run, and only it, is saved";
  fs::path file;
  for (const auto& e : fs::directory_iterator(data / "replays")) {
    if (e.path().filename().string().starts_with("run-")) file = e.path();
  }
  ASSERT_EQ(run("--replay " + file.string() + " --trace " + (dir / "b.jsonl").string()), 0)
      << readFile(dir / "err.txt");
  EXPECT_TRUE(readFile(dir / "b.jsonl") == original) << "the replay's trace differs from the session's";
}

}  // namespace
