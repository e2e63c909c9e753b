#pragma once
// The headless runner's input script: one command per line, "FRAME COMMAND ARGS", '#' starts a
// comment, frames ascend (several commands may share a frame and run in file order).
// Parsing is complete before a run starts, so a bad line stops the run before its first frame.
//
//   FRAME drag X1,Y1 X2,Y2 [FRAMES]   mouse button 0 pressed at X1,Y1, released at X2,Y2 FRAMES
//   FRAME pad BUTTON                  a game controller's button (dpadleft, a, start...), pressed
//                                     in this frame and released in the next
//   FRAME touch X1,Y1 X2,Y2 [FRAMES]  frames later (default 1), moving evenly in between; FRAMES 0
//                                     presses and releases in the same frame, as a quick flick
//                                     between two polls of a device does.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace app {

enum class ScriptCommandKind { Swipe, Drag, Touch, Key, Click, Probe, App, Net, Ad, Quit, Focus, Pad };

enum class SwipeDirection { Up, Down, Left, Right, UpLeft, UpRight, DownLeft, DownRight };

struct ScriptPoint {
  float x = 0;
  float y = 0;
  friend bool operator==(const ScriptPoint&, const ScriptPoint&) = default;
};

// drag (mouse button 0) and touch (touch 0): pressed at `from`, moved to `to` and released
// `frames` frames after the press (0: in the frame of the press).
struct PointerArgs {
  ScriptPoint from;
  ScriptPoint to;
  int frames = 1;
  friend bool operator==(const PointerArgs&, const PointerArgs&) = default;
};

enum class AppEvent { Pause, Resume };
enum class NetState { Online, Offline };
enum class AdAnswer { Fill, NoFill, Close, Destroy };
// The window loses the keyboard focus (minimising loses it too) or gets it back.
enum class FocusEvent { Lost, Gained };

// The alternative held follows the kind: Swipe -> SwipeDirection; Drag, Touch -> PointerArgs;
// Key -> std::string (a name of scriptKeyNames()); Click, Probe -> std::string (the object name,
// which may contain spaces); App -> AppEvent; Net -> NetState; Ad -> AdAnswer; Quit -> monostate;
// Focus -> FocusEvent; Pad -> std::string (a game controller button's name, engine/input).
using ScriptArgs =
    std::variant<std::monostate, SwipeDirection, PointerArgs, std::string, AppEvent, NetState, AdAnswer, FocusEvent>;

struct ScriptCommand {
  std::int64_t frame = 0;  // >= 1
  int line = 0;            // 1-based line of the script, for messages while the run plays it
  ScriptCommandKind kind = ScriptCommandKind::Quit;
  ScriptArgs args;
};

struct ScriptParseResult {
  std::vector<ScriptCommand> commands;  // in file order; empty on error
  std::string error;                    // "script line N: ..." (one line); empty on success
  bool ok() const { return error.empty(); }
};

// Bounds that keep a script's cost in proportion: beyond them a script is refused with a line
// that names the limit, before the run starts. A gesture costs the player a step per frame.
inline constexpr std::size_t kMaxScriptBytes = std::size_t{4} << 20;
inline constexpr std::size_t kMaxLineBytes = 4096;
inline constexpr int kMaxGestureFrames = 100000;                 // one drag or touch
inline constexpr std::int64_t kMaxGestureFramesInAll = 1000000;  // all of a script's

// Reads the whole stream. A read failure is reported as an error, not as a short script.
ScriptParseResult parseScript(std::istream& in);
// Reads a file, or standard input for "-". An unreadable file (or input that fails to read,
// or that goes on past kMaxScriptBytes) gives "cannot read script 'PATH': <reason>".
ScriptParseResult parseScriptFile(const std::string& path);

// The names `key` accepts, lowercase: a-z, 0-9, arrows, space, enter, escape, backspace, tab,
// f1-f12, and the two game keys back and pause. The input layer maps each to its key.
std::span<const std::string_view> scriptKeyNames();
bool isScriptKeyName(std::string_view name);

}  // namespace app
