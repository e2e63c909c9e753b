/*
 * Feeds text to the game's registered component fields and checks which values are taken and which
 * refused, at three levels: the app's setOverrides with its error text, the registry's own set and
 * check, and the built executable's exit status and stderr. A table of edge cases drives the
 * parameterized test, with a new game for each row so that rows cannot affect one another. The
 * single tests after it cover what the table does not: escaped control characters, a field left as
 * it was by a refused set, ranges across the whole registry, and the command line.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/field_registry.h"
#include "game/track/tile_manager.h"
#include "game_test_support.h"

namespace {

namespace fs = std::filesystem;

struct SetCase {
  const char* name;
  const char* className;
  const char* field;
  std::string value;
  const char* expected;  // a piece of the refusal; nullptr when the value is taken
};

class FieldRangeTest : public ::testing::TestWithParam<SetCase> {};

// A taken value needs only the true result. A refusal must also name its Class.field and stay on
// one line, even when the value itself holds a line break, as "\n5" in the table does.
TEST_P(FieldRangeTest, TakesValuesInsideTheRangeAndRefusesTheRestInOneLine) {
  const SetCase& c = GetParam();
  test::GameApp game;
  std::string error;
  const bool ok = game.app().setOverrides({{c.className, c.field, c.value}}, error);
  if (!c.expected) {
    EXPECT_TRUE(ok) << error;
    return;
  }
  ASSERT_FALSE(ok);
  EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  EXPECT_NE(error.find(std::string(c.className) + "." + c.field), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// The two refusal texts tell the stages apart. "bad value" means the text is no number of the
// field's type: 4294967296 does not fit a 32-bit int. "outside its range" means it was read as a
// number and then failed the bounds: 100000 fits an int but is past 1000. The row names become
// test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Edges, FieldRangeTest,
    ::testing::Values(
        // Counts: the hang of a hundred thousand start tiles, the bounds themselves.
        SetCase{"CountAtItsLeast", "TileManager", "levelChangeCount", "1", nullptr},
        SetCase{"CountAtItsMost", "TileManager", "levelChangeCount", "1000", nullptr},
        SetCase{"CountOfNone", "TileManager", "levelChangeCount", "0", "outside its range 1..1000"},
        SetCase{"CountJustPast", "TileManager", "levelChangeCount", "1001", "outside its range 1..1000"},
        SetCase{"CountThatHung", "TileManager", "levelChangeCount", "100000", "outside its range 1..1000"},
        SetCase{"NegativeCount", "TileManager", "levelChangeCount", "-5", "outside its range 1..1000"},
        SetCase{"CountPastInt", "TileManager", "levelChangeCount", "4294967296", "bad value"},
        // Speeds: 1e38 is a finite float, yet no speed the game can run at.
        SetCase{"SpeedAtZero", "TileManager", "normalspeed", "0", nullptr},
        SetCase{"SpeedAtItsMost", "TileManager", "normalspeed", "1000", nullptr},
        SetCase{"SpeedJustPast", "TileManager", "normalspeed", "1000.001", "outside its range 0..1000"},
        SetCase{"SpeedThatAborted", "TileManager", "normalspeed", "1e38", "outside its range 0..1000"},
        SetCase{"SpeedPastFloat", "TileManager", "normalspeed", "1e39", "bad value"},
        SetCase{"NegativeSpeed", "JumpScript", "jumpSpeed", "-1", "outside its range 0..1000"},
        // Seconds: an interval of 0 ran a thousand calls a frame.
        SetCase{"IntervalOfNone", "SandboxSpawner", "interval", "0", "outside its range 0.01..3600"},
        SetCase{"IntervalAtItsLeast", "SandboxSpawner", "interval", "0.01", nullptr},
        SetCase{"IntervalAnHour", "SandboxSpawner", "interval", "3600", nullptr},
        SetCase{"SignedRange", "CharacterShowcase", "only", "-1", nullptr},
        SetCase{"SignedRangePast", "CharacterShowcase", "only", "-2", "outside its range -1..4"},
        // Text a number must not be.
        SetCase{"LeadingSpace", "TileManager", "normalspeed", " 5", "bad value"},
        SetCase{"LeadingNewline", "TileManager", "levelChangeCount", "\n5", "bad value"},
        SetCase{"TrailingSpace", "TileManager", "levelChangeCount", "5 ", "bad value"},
        SetCase{"HexFloat", "TileManager", "normalspeed", "0x1p4", "bad value"},
        SetCase{"HexInt", "TileManager", "levelChangeCount", "0x10", "bad value"},
        SetCase{"Infinity", "TileManager", "normalspeed", "inf", "bad value"},
        SetCase{"NotANumber", "TileManager", "normalspeed", "nan", "bad value"},
        SetCase{"PlusSign", "TileManager", "levelChangeCount", "+5", "bad value"},
        SetCase{"Empty", "TileManager", "normalspeed", "", "bad value"},
        SetCase{"Fraction", "TileManager", "normalspeed", "12.5", nullptr},
        SetCase{"Exponent", "TileManager", "normalspeed", "1.5e2", nullptr},
        // A flag takes only its four spellings, with no range of its own.
        SetCase{"FlagOn", "JumpScript", "cannotDie", "true", nullptr},
        SetCase{"FlagAsNumber", "JumpScript", "cannotDie", "2", "bad value"}),
    [](const ::testing::TestParamInfo<SetCase>& p) { return std::string(p.param.name); });

TEST(FieldRange, ARefusalShowsControlCharactersEscaped) {
  test::GameApp game;
  std::string error;
  // The value holds a real newline and an escape byte that starts a terminal's clear-screen
  // sequence. Printed raw, it would break the one-line message or act on the terminal.
  ASSERT_FALSE(game.app().setOverrides({{"TileManager", "normalspeed", "5\n\x1b[2J"}}, error));
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
  // Looks for a backslash followed by the letter n, the visible form of the newline.
  EXPECT_NE(error.find("5\\n"), std::string::npos) << error;
}

TEST(FieldRange, ARefusedSetLeavesNoOverrideBehind) {
  // One bad value among good ones refuses the lot before any reaches a component.
  test::GameApp game;
  std::string error;
  // The good value comes first, so the call must fail on the second entry although the first would
  // pass alone.
  EXPECT_FALSE(
      game.app().setOverrides({{"TileManager", "normalspeed", "20"}, {"TileManager", "levelChangeCount", "0"}}, error));
  const auto& fields = game.app().fields();
  const engine::FieldRegistry::Field* f = fields.find("TileManager", "levelChangeCount");
  ASSERT_NE(f, nullptr);
  // The setter is tried on a component of the test's own. From 7, both "0" (a number out of range)
  // and "abc" (no number) return false and leave 7; then "9" is stored, which shows that the
  // setter does write when the value is good.
  TileManager tm;
  tm.levelChangeCount = 7;
  EXPECT_FALSE(f->set(tm, "0"));
  EXPECT_FALSE(f->set(tm, "abc"));
  EXPECT_EQ(tm.levelChangeCount, 7);
  EXPECT_TRUE(f->set(tm, "9"));
  EXPECT_EQ(tm.levelChangeCount, 9);
}

// Walks the live registry, so a numeric field registered later without a range fails here under
// its own name.
TEST(FieldRange, EveryNumberTheGameExposesHasARange) {
  test::GameApp game;
  for (const engine::FieldRegistry::Field& f : game.app().fields().fields()) {
    // A flag or a text has no range; every other field must refuse a value past 1e9.
    if (f.check("true") == engine::FieldCheck::Ok || f.check("x") == engine::FieldCheck::Ok) continue;
    EXPECT_FALSE(f.range.empty()) << f.className << "." << f.name;
    // 1000000000 still fits a 32-bit int, so an int field gets past the parsing and has to answer
    // OutOfRange; a larger number could be refused as bad text and prove nothing about the range.
    EXPECT_EQ(f.check("1000000000"), engine::FieldCheck::OutOfRange) << f.className << "." << f.name;
  }
}

TEST(FieldRange, TheBinaryRefusesAnOutOfRangeValueWithExitTwo) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const fs::path dir = fs::temp_directory_path() / ("laneshift-range-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path err = dir / "stderr.txt";
  // The frame limit ends the run even if the value were wrongly accepted. Only stderr is kept, as
  // the refusal is expected there.
  const std::string cmd = std::string(LANESHIFT_BINARY) + " --headless --frames 5 --data-dir " + dir.string() +
                          " --set TileManager.levelChangeCount=100000 >/dev/null 2>" + err.string();
  const int raw = std::system(cmd.c_str());
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  // The folder is removed before the first ASSERT, which would leave the function early and the
  // folder behind. The error code form does not throw when the removal fails.
  std::error_code ec;
  fs::remove_all(dir, ec);
  // std::system returns a wait status, and WEXITSTATUS has a meaning only once WIFEXITED holds.
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  const std::string message = text.str();
  EXPECT_NE(message.find("TileManager.levelChangeCount"), std::string::npos) << message;
  EXPECT_NE(message.find("1..1000"), std::string::npos) << message;
  // The refusal is one line of its own, after the start banner.
  const std::size_t at = message.find("laneshift: value '100000'");
  ASSERT_NE(at, std::string::npos) << message;
  // The first line break after the start of the refusal must be the last character of the output:
  // the refusal ends there and nothing follows it.
  EXPECT_EQ(message.find('\n', at), message.size() - 1) << message;
}

}  // namespace
