/*
 * Runs script text through the parser and checks what comes back: a list of commands with their
 * frames, arguments and source lines, or an error message and an empty list. Tables of short
 * scripts go through an in-memory stream, one row per rule, while a stream buffer that throws,
 * real files, a directory, an endless device and a redirected standard input cover the ways
 * reading itself can fail. Error checks compare the start of a message or a part of it where the
 * rest may vary, and the whole text where the path and system reason matter. The file tests share
 * a scratch folder that is made before each of them and removed afterwards.
 */
#include "app/script.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/input/input.h"

namespace {

using app::AdAnswer;
using app::AppEvent;
using app::NetState;
using app::PointerArgs;
using app::ScriptArgs;
using app::ScriptCommandKind;
using app::SwipeDirection;

// The string stream hands its bytes over unchanged, so carriage returns, tabs and a byte order
// mark in a test string reach the parser exactly as written.
app::ScriptParseResult parseText(const std::string& text) {
  std::istringstream in(text);
  return app::parseScript(in);
}

// Each row is a complete script of one line without a final newline, so it also shows that the end
// of the input closes a line.
TEST(ScriptParse, EachCommandLine) {
  struct Case {
    std::string line;
    std::int64_t frame;
    ScriptCommandKind kind;
    // The type held depends on the command: a direction, a pair of points with a frame count, a
    // name, a state, or monostate for quit, which takes nothing.
    ScriptArgs args;
  };
  // A drag without a count lasts 1 frame, and an explicit 0 is kept as 0. Coordinates may be
  // negative, fractional or in exponent form: "-3,1e3" becomes {-3, 1000}. A click takes the rest
  // of the line as its name, so "  Save Me  Button   # comment" loses the outer blanks and the
  // comment but keeps the two blanks inside. The last row is the largest value a signed 64-bit
  // frame can hold.
  const Case cases[] = {
      {"60 swipe up", 60, ScriptCommandKind::Swipe, SwipeDirection::Up},
      {"60 swipe down", 60, ScriptCommandKind::Swipe, SwipeDirection::Down},
      {"60 swipe left", 60, ScriptCommandKind::Swipe, SwipeDirection::Left},
      {"60 swipe right", 60, ScriptCommandKind::Swipe, SwipeDirection::Right},
      {"60 swipe upleft", 60, ScriptCommandKind::Swipe, SwipeDirection::UpLeft},
      {"60 swipe upright", 60, ScriptCommandKind::Swipe, SwipeDirection::UpRight},
      {"60 swipe downleft", 60, ScriptCommandKind::Swipe, SwipeDirection::DownLeft},
      {"60 swipe downright", 60, ScriptCommandKind::Swipe, SwipeDirection::DownRight},
      {"1 drag 10,20 300,40", 1, ScriptCommandKind::Drag, PointerArgs{{10, 20}, {300, 40}, 1}},
      {"7 drag 0.5,1.25 -3,1e3 12", 7, ScriptCommandKind::Drag, PointerArgs{{0.5F, 1.25F}, {-3, 1000}, 12}},
      {"8 touch 640,600 640,200 3", 8, ScriptCommandKind::Touch, PointerArgs{{640, 600}, {640, 200}, 3}},
      {"8 drag 640,600 640,200 0", 8, ScriptCommandKind::Drag, PointerArgs{{640, 600}, {640, 200}, 0}},
      {"9 key back", 9, ScriptCommandKind::Key, std::string("back")},
      {"9 key pause", 9, ScriptCommandKind::Key, std::string("pause")},
      {"9 key p", 9, ScriptCommandKind::Key, std::string("p")},
      {"9 key 0", 9, ScriptCommandKind::Key, std::string("0")},
      {"9 key f12", 9, ScriptCommandKind::Key, std::string("f12")},
      {"9 key backspace", 9, ScriptCommandKind::Key, std::string("backspace")},
      {"9 pad dpadleft", 9, ScriptCommandKind::Pad, std::string("dpadleft")},
      {"9 pad a", 9, ScriptCommandKind::Pad, std::string("a")},
      {"10 click PlayButton", 10, ScriptCommandKind::Click, std::string("PlayButton")},
      {"10 click   Save Me  Button   # comment", 10, ScriptCommandKind::Click, std::string("Save Me  Button")},
      {"11 app pause", 11, ScriptCommandKind::App, AppEvent::Pause},
      {"11 app resume", 11, ScriptCommandKind::App, AppEvent::Resume},
      {"12 net online", 12, ScriptCommandKind::Net, NetState::Online},
      {"12 net offline", 12, ScriptCommandKind::Net, NetState::Offline},
      {"13 ad fill", 13, ScriptCommandKind::Ad, AdAnswer::Fill},
      {"13 ad nofill", 13, ScriptCommandKind::Ad, AdAnswer::NoFill},
      {"13 ad close", 13, ScriptCommandKind::Ad, AdAnswer::Close},
      {"13 ad destroy", 13, ScriptCommandKind::Ad, AdAnswer::Destroy},
      {"14 quit", 14, ScriptCommandKind::Quit, std::monostate{}},
      {"  \t15\tswipe\t up \r", 15, ScriptCommandKind::Swipe, SwipeDirection::Up},  // tabs, CRLF
      {"16 quit#no space before the comment", 16, ScriptCommandKind::Quit, std::monostate{}},
      {"9223372036854775807 quit", 9223372036854775807, ScriptCommandKind::Quit, std::monostate{}},
  };
  for (const auto& c : cases) {
    // A failed ASSERT leaves the whole test, so the first bad row hides the rows after it. That is
    // needed here, because commands[0] below must not be read from an empty list.
    const auto r = parseText(c.line);
    ASSERT_TRUE(r.ok()) << c.line << ": " << r.error;
    ASSERT_EQ(r.commands.size(), 1U) << c.line;
    EXPECT_EQ(r.commands[0].frame, c.frame) << c.line;
    EXPECT_EQ(r.commands[0].kind, c.kind) << c.line;
    EXPECT_TRUE(r.commands[0].args == c.args) << c.line;
    EXPECT_EQ(r.commands[0].line, 1) << c.line;
  }
}

TEST(ScriptParse, WholeScriptKeepsOrderLinesAndSharedFrames) {
  const auto r = parseText(
      "\xEF\xBB\xBF# warm-up, then a lane change\n"
      "\n"
      "60 swipe right   # first\n"
      "60 swipe up\n"
      "   # indented comment\n"
      "120 quit");  // no newline at the end
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.commands.size(), 3U);
  EXPECT_EQ(r.commands[0].line, 3);
  EXPECT_EQ(r.commands[0].args, ScriptArgs(SwipeDirection::Right));
  EXPECT_EQ(r.commands[1].line, 4);
  EXPECT_EQ(r.commands[1].frame, 60);
  EXPECT_EQ(r.commands[2].line, 6);
  EXPECT_EQ(r.commands[2].kind, ScriptCommandKind::Quit);

  // A script with nothing to do is a success with an empty list, which is why callers must test
  // ok() and not the number of commands.
  EXPECT_TRUE(parseText("").ok());
  EXPECT_TRUE(parseText("# only a comment\n\n").commands.empty());
}

TEST(ScriptParse, BadLinesNameTheLineAndTheFault) {
  // The bad line comes after a comment, a blank line and a command, so it is line 4.
  const std::string prefix = "# header\n\n10 quit\n";
  struct Case {
    std::string line;
    // Parts the message has to contain; the words around them are free to change.
    std::vector<std::string> mustContain;
  };
  // The rows use frame 20 because the prefix ends on frame 10: a lower frame would fail for its
  // order and hide the fault under test, as the row with frame 5 does on purpose. Names are
  // matched with their case, so "Up", "F1", "A" and "Quit" are unknown. A control byte taken from
  // the script appears in the message as visible text such as \x1b, so it cannot act on a
  // terminal.
  const Case cases[] = {
      {"20 jump", {"unknown command 'jump'"}},
      {"20", {"missing command"}},
      {"x swipe up", {"bad frame 'x'"}},
      {"0 swipe up", {"bad frame '0'"}},
      {"-5 swipe up", {"bad frame '-5'"}},
      {"20x swipe up", {"bad frame '20x'"}},
      {"99999999999999999999 quit", {"bad frame"}},
      {"5 swipe up", {"frames must ascend", "5", "10"}},
      {"20 swipe", {"swipe needs a direction"}},
      {"20 swipe sideways", {"unknown swipe direction 'sideways'"}},
      {"20 swipe Up", {"unknown swipe direction 'Up'"}},
      {"20 swipe up left", {"extra argument 'left'"}},
      {"20 drag 1,2", {"drag needs X1,Y1 X2,Y2"}},
      {"20 touch", {"touch needs X1,Y1 X2,Y2"}},
      {"20 drag 1,2 3", {"bad point '3'"}},
      {"20 drag 1,2 3,4,5", {"bad point '3,4,5'"}},
      {"20 drag 1;2 3,4", {"bad point '1;2'"}},
      {"20 drag 1,2 ,4", {"bad point ',4'"}},
      {"20 touch nan,1 2,3", {"bad point 'nan,1'"}},
      {"20 touch 1,inf 2,3", {"bad point '1,inf'"}},
      {"20 drag 1,2 3,4 -1", {"bad frame count '-1'"}},
      {"20 drag 1,2 3,4 2.5", {"bad frame count '2.5'"}},
      {"20 drag 1,2 3,4 5 6", {"extra argument '6'"}},
      {"20 key", {"key needs a key name"}},
      {"20 key F1", {"unknown key name 'F1'"}},
      {"20 key ctrl", {"unknown key name 'ctrl'"}},
      {"20 key f13", {"unknown key name 'f13'"}},
      {"20 key a b", {"extra argument 'b'"}},
      {"20 pad", {"pad needs a button name"}},
      {"20 pad dpad", {"unknown controller button 'dpad'"}},
      {"20 pad A", {"unknown controller button 'A'"}},
      {"20 pad a b", {"extra argument 'b'"}},
      {"20 click", {"click needs an object name"}},
      {"20 click   # a comment is no name", {"click needs an object name"}},
      {"20 click Play\x1b[2JButton", {"control character in the object name 'Play\\x1b[2JButton'"}},
      {"20 app sleep", {"unknown app event 'sleep'"}},
      {"20 app", {"app needs pause or resume"}},
      {"20 net", {"net needs online or offline"}},
      {"20 net maybe", {"unknown net state 'maybe'"}},
      {"20 ad skip", {"unknown ad answer 'skip'"}},
      {"20 ad", {"ad needs fill"}},
      {"20 quit now", {"extra argument 'now'"}},
      {"20 Quit", {"unknown command 'Quit'"}},
      {"20 \x01weird", {"unknown command '\\x01weird'"}},
  };
  for (const auto& c : cases) {
    // A good command stands before and after the bad line, so the empty list checked below shows
    // that one bad line discards the whole script and not just itself.
    const auto r = parseText(prefix + c.line + "\n30 quit\n");
    ASSERT_FALSE(r.ok()) << c.line;
    EXPECT_TRUE(r.commands.empty()) << c.line;
    // Calling rfind with position 0 can match only at the start, so a result of 0 means "begins
    // with".
    EXPECT_EQ(r.error.rfind("script line 4: ", 0), 0U) << c.line << " -> " << r.error;
    for (const auto& part : c.mustContain) {
      EXPECT_NE(r.error.find(part), std::string::npos) << c.line << " -> " << r.error;
    }
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
  }
}

// A script's cost stays in proportion to its size: a gesture costs the player a step per
// frame, so counts that would end in bad_alloc are refused with the limit named.
TEST(ScriptParse, LimitsAreRefusedWithTheLimitNamedAndTheEdgesAccepted) {
  // Gesture i starts on frame i, which keeps the frames ascending, and each one lasts the given
  // number of frames. Ten of 100000 make exactly the 1000000 allowed in all; the eleventh brings
  // the sum to 1100000 and is refused on its own line, however many follow.
  auto touches = [](int count, int frames) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += std::to_string(i) + " touch 1,2 3,4 " + std::to_string(frames) + "\n";
    return text;
  };
  // "5 click " is 8 bytes, so 4096 - 8 letters fill a line to exactly 4096 bytes and 4096 - 7 make
  // it 4097; the newline is not counted. The oversized script is all newlines, so nothing but its
  // total size can be the reason for refusing it.
  const struct {
    const char* name;
    std::string text;
    const char* error;  // empty: accepted
  } cases[] = {
      {"the longest gesture", "5 drag 1,2 3,4 100000\n", ""},
      {"a gesture one frame longer", "5 drag 1,2 3,4 100001\n",
       "script line 1: bad frame count '100001' (a whole number from 0 to 100000)"},
      {"a gesture of 2^31-1 frames", "5 touch 1,2 3,4 2147483647\n", "script line 1: bad frame count '2147483647'"},
      {"ten longest touches", touches(10, 100000), ""},
      {"eleven longest touches", touches(11, 100000),
       "script line 11: its drags and touches last more than 1000000 frames in all"},
      {"a thousand 100000-frame touches", touches(1000, 100000),
       "script line 11: its drags and touches last more than"},
      {"the longest line", "5 click " + std::string(4096 - 8, 'x') + "\n", ""},
      {"a line one byte longer", "1 quit\n5 click " + std::string(4096 - 7, 'x') + "\n",
       "script line 2: longer than 4096 bytes"},
      {"a script past 4 MiB", std::string(app::kMaxScriptBytes + 1, '\n'), "cannot read script: longer than 4 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = parseText(c.text);
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(r.ok()) << r.error;
    } else {
      // Only the start is compared, so a row may give the full message or stop early.
      EXPECT_EQ(r.error.rfind(c.error, 0), 0U) << r.error;
      EXPECT_TRUE(r.commands.empty());
    }
  }
}

TEST(ScriptKeys, TableHoldsTheDocumentedNames) {
  const auto names = app::scriptKeyNames();
  // The sum is letters, digits, arrows, the five named keys from space to tab, f1 to f12, and the
  // pair back and pause: 59 names. A new key name has to be added to this sum as well.
  EXPECT_EQ(names.size(), 26U + 10U + 4U + 5U + 12U + 2U);
  for (auto n : {"a", "z", "0", "9", "up", "down", "left", "right", "space", "enter", "escape", "backspace", "tab",
                 "f1", "f12", "back", "pause"}) {
    EXPECT_TRUE(app::isScriptKeyName(n)) << n;
  }
  EXPECT_FALSE(app::isScriptKeyName(""));
  EXPECT_FALSE(app::isScriptKeyName("A"));
}

// The script's controller names are the input layer's: a name added there and not here (or the
// other way round) would make a script line mean nothing.
TEST(ScriptPad, TakesEveryControllerButtonTheInputNames) {
  // Walking the enum up to Count means that a button added to the engine is tried here without a
  // change to this test.
  for (int i = 0; i < static_cast<int>(engine::GamepadButton::Count); ++i) {
    const std::string name(engine::gamepadButtonName(static_cast<engine::GamepadButton>(i)));
    std::istringstream in("1 pad " + name + "\n");
    const auto r = app::parseScript(in);
    EXPECT_TRUE(r.ok()) << name << ": " << r.error;
  }
}

// A stream that delivers some text and then fails the way a broken device does.
class FailingBuf : public std::streambuf {
 public:
  // The get area must point into the member and not into the parameter, which is gone once the
  // constructor returns. The member is filled before the body runs, so its storage is ready for
  // setg.
  explicit FailingBuf(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 protected:
  // Called once the buffered text is used up, so the reader gets all of it first. The read
  // functions of std::istream catch the exception and set badbit, which is how a failing device
  // differs from a normal end of input.
  int_type underflow() override { throw std::runtime_error("device gone"); }

 private:
  std::string text_;
};

TEST(ScriptRead, AReadFailureIsAnErrorNotAShortScript) {
  // The text breaks off inside a word. The error must be about reading and not about an unknown
  // direction 'do', and the complete first line must not come back as a short script.
  FailingBuf buf("10 swipe up\n20 swipe do");
  std::istream in(&buf);
  const auto r = app::parseScript(in);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.commands.empty());
  EXPECT_NE(r.error.find("cannot read script"), std::string::npos) << r.error;
}

// The process id in the folder name keeps test programs that run at the same time out of each
// other's files.
class ScriptFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("laneshift_script_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& text) {
    const auto p = dir_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the parser opens the path.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::filesystem::path dir_;
};

TEST_F(ScriptFile, ReadsAFileAndReportsUnreadableOnes) {
  const auto good = app::parseScriptFile(write("good.txt", "5 swipe left\n6 quit\n"));
  ASSERT_TRUE(good.ok()) << good.error;
  EXPECT_EQ(good.commands.size(), 2U);

  const auto bad = app::parseScriptFile(write("bad.txt", "5 swipe left\n6 hop\n"));
  EXPECT_EQ(bad.error.rfind("script line 2: unknown command 'hop'", 0), 0U) << bad.error;

  const std::string missing = (dir_ / "missing.txt").string();
  const auto none = app::parseScriptFile(missing);
  // A failure to read names the path and the system's reason, while a fault in the text, as above,
  // starts with the script line.
  EXPECT_EQ(none.error, "cannot read script '" + missing + "': No such file or directory");

  const auto directory = app::parseScriptFile(dir_.string());
  // On Linux a directory can be opened for reading; it is the read that fails, so an open that
  // succeeds does not prove the path usable.
  EXPECT_EQ(directory.error, "cannot read script '" + dir_.string() + "': Is a directory");

  // A source that never ends is refused once it passes the limit, not read until memory runs out.
  const auto endless = app::parseScriptFile("/dev/zero");
  // The device delivers no newline, so its single line is also far beyond 4096 bytes; the limit
  // reported is the one for the whole script.
  EXPECT_EQ(endless.error, "cannot read script '/dev/zero': longer than 4 MiB, the most a script may hold");
}

// Standard input that fails to read (here: a directory) is an error, not an empty script.
TEST_F(ScriptFile, AReadErrorOnStandardInputIsAnError) {
  // Descriptor 0 belongs to the whole process, so the real standard input is kept in a copy and
  // put back for the tests that follow.
  const int saved = ::dup(STDIN_FILENO);
  const int folder = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  // Checked before descriptor 0 is replaced, so a failure here leaves standard input as it was.
  ASSERT_GE(folder, 0);
  ::dup2(folder, STDIN_FILENO);
  // The path "-" stands for standard input, and the message below repeats it in place of a file
  // name.
  const auto r = app::parseScriptFile("-");
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ::close(folder);
  EXPECT_EQ(r.error, "cannot read script '-': Is a directory");
  EXPECT_TRUE(r.commands.empty());
}

}  // namespace
