/*
 * Turns the text of an input script into a list of commands, each tied to a frame number. Both
 * public parsers first read their whole source into memory under a size limit, then hand the text
 * to one shared parser. That parser cuts it into lines and tokens, checks the frame number, and
 * lets the command word decide which arguments are accepted and stored. The first error ends the
 * parse and empties the list, so a caller gets either the full script or a message, not a part of
 * it.
 */
#include "app/script.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <system_error>

#include "app/user_text.h"

namespace app {
namespace {

// Names follow SDL's lowercase key names where one exists, so the input layer can map them
// with a table of its own; back and pause are the game's two meaningful keys.
constexpr std::string_view kKeyNames[] = {
    "a",  "b",  "c",  "d",  "e",  "f",  "g",  "h",    "i",    "j",     "k",     "l",     "m",      "n",         "o",
    "p",  "q",  "r",  "s",  "t",  "u",  "v",  "w",    "x",    "y",     "z",     "0",     "1",      "2",         "3",
    "4",  "5",  "6",  "7",  "8",  "9",  "up", "down", "left", "right", "space", "enter", "escape", "backspace", "tab",
    "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8",   "f9",   "f10",   "f11",   "f12",   "back",   "pause",
};

// A game controller's buttons, as engine/input names them (the player maps them back there).
constexpr std::string_view kPadNames[] = {
    "a",      "b",        "x",        "y",         "back",    "start",     "leftshoulder", "rightshoulder",
    "dpadup", "dpaddown", "dpadleft", "dpadright", "stickup", "stickdown", "stickleft",    "stickright"};

bool isPadName(std::string_view name) {
  for (std::string_view n : kPadNames) {
    if (n == name) return true;
  }
  return false;
}

struct SwipeName {
  std::string_view name;
  SwipeDirection direction;
};
constexpr SwipeName kSwipes[] = {
    {"up", SwipeDirection::Up},
    {"down", SwipeDirection::Down},
    {"left", SwipeDirection::Left},
    {"right", SwipeDirection::Right},
    {"upleft", SwipeDirection::UpLeft},
    {"upright", SwipeDirection::UpRight},
    {"downleft", SwipeDirection::DownLeft},
    {"downright", SwipeDirection::DownRight},
};
// Shown in error messages only; it has to be kept in step with kSwipes by hand.
constexpr std::string_view kSwipeList = "up, down, left, right, upleft, upright, downleft, downright";

// The text is a view into the script's buffer, so a token is valid only while that buffer lives.
struct Token {
  std::string_view text;
  std::size_t end;  // offset just past the token in the line
};

// Counting '\r' as a space lets files with CRLF line ends parse like any other. '\n' is absent
// because parseText has already split on it.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Splits at the first comma, so "10,20" gives x = 10 and y = 20. On false, p may already hold a
// new x, so callers must drop it.
bool parsePoint(std::string_view s, ScriptPoint& p) {
  const auto comma = s.find(',');
  if (comma == std::string_view::npos) return false;
  return parseWhole(s.substr(0, comma), p.x) && parseWhole(s.substr(comma + 1), p.y) && std::isfinite(p.x) &&
         std::isfinite(p.y);
}

// Fills `cmd` from the tokens after the frame; returns an error text or an empty string.
std::string parseCommand(std::string_view line, const std::vector<Token>& tokens, ScriptCommand& cmd) {
  const std::string_view command = tokens[1].text;
  // Counts what follows the frame and the command: "10 drag 1,2 3,4" has four tokens, so argc is
  // 2. The subtraction is unsigned and relies on parseText having refused lines with fewer than
  // two tokens.
  const std::size_t argc = tokens.size() - 2;
  // Does no bounds check, so each branch must test argc before it asks for an argument.
  auto arg = [&tokens](std::size_t i) { return tokens[i + 2].text; };
  // The number allowed is also the index of the first surplus argument: with one allowed and two
  // given, arg(1) is the one named in the message.
  auto extra = [&](std::size_t allowed) -> std::string {
    if (argc <= allowed) return {};
    return "extra argument " + shown(arg(allowed)) + " for " + std::string(command);
  };

  if (command == "swipe") {
    cmd.kind = ScriptCommandKind::Swipe;
    if (argc == 0) return "swipe needs a direction (" + std::string(kSwipeList) + ")";
    if (auto e = extra(1); !e.empty()) return e;
    for (const auto& s : kSwipes) {
      if (s.name == arg(0)) {
        cmd.args = s.direction;
        return {};
      }
    }
    return "unknown swipe direction " + shown(arg(0)) + " (" + std::string(kSwipeList) + ")";
  }
  if (command == "drag" || command == "touch") {
    cmd.kind = command == "drag" ? ScriptCommandKind::Drag : ScriptCommandKind::Touch;
    const std::string usage = std::string(command) + " needs X1,Y1 X2,Y2 [FRAMES]";
    if (argc < 2) return usage;
    if (auto e = extra(3); !e.empty()) return e;
    PointerArgs p;
    if (!parsePoint(arg(0), p.from)) return "bad point " + shown(arg(0)) + " (X,Y in pixels)";
    if (!parsePoint(arg(1), p.to)) return "bad point " + shown(arg(1)) + " (X,Y in pixels)";
    // Zero frames is accepted. When the count is left out, p.frames keeps the default that
    // PointerArgs gives it.
    if (argc == 3 && (!parseWhole(arg(2), p.frames) || p.frames < 0 || p.frames > kMaxGestureFrames)) {
      return "bad frame count " + shown(arg(2)) + " (a whole number from 0 to " + std::to_string(kMaxGestureFrames) +
             ")";
    }
    cmd.args = p;
    return {};
  }
  if (command == "key") {
    cmd.kind = ScriptCommandKind::Key;
    if (argc == 0) return "key needs a key name (back, pause, a-z, 0-9, up, enter, f1, ...)";
    if (auto e = extra(1); !e.empty()) return e;
    if (!isScriptKeyName(arg(0))) return "unknown key name " + shown(arg(0));
    // Copied into a string because the token's view dies with the script text, while the command
    // is returned to the caller.
    cmd.args = std::string(arg(0));
    return {};
  }
  if (command == "pad") {
    cmd.kind = ScriptCommandKind::Pad;
    if (argc == 0) return "pad needs a button name (a, b, start, dpadleft, stickup, ...)";
    if (auto e = extra(1); !e.empty()) return e;
    if (!isPadName(arg(0))) return "unknown controller button " + shown(arg(0));
    cmd.args = std::string(arg(0));
    return {};
  }
  if (command == "click" || command == "probe") {
    // For "30 click Play Again # menu" the '#' part is already cut and the command ends at offset
    // 8, so trimming the rest gives "Play Again". It follows that a name cannot contain '#'.
    cmd.kind = command == "click" ? ScriptCommandKind::Click : ScriptCommandKind::Probe;
    // Object names may contain spaces: the name is the rest of the line.
    const std::string_view name = trim(line.substr(tokens[1].end));
    if (name.empty()) return std::string(command) + " needs an object name";
    // No scene object is named with control characters; one in the name would only reach the
    // log line that says the button is not there.
    for (const char c : name) {
      // Without the cast, the bytes of a UTF-8 name would be negative where char is signed and
      // would count as control characters. A tab inside the name is refused too; tabs around it
      // were trimmed off.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        return "control character in the object name " + shown(name);
    }
    cmd.args = std::string(name);
    return {};
  }
  if (command == "app") {
    cmd.kind = ScriptCommandKind::App;
    if (argc == 0) return "app needs pause or resume";
    if (auto e = extra(1); !e.empty()) return e;
    if (arg(0) == "pause") {
      cmd.args = AppEvent::Pause;
    } else if (arg(0) == "resume") {
      cmd.args = AppEvent::Resume;
    } else {
      return "unknown app event " + shown(arg(0)) + " (pause or resume)";
    }
    return {};
  }
  if (command == "focus") {
    cmd.kind = ScriptCommandKind::Focus;
    if (argc == 0) return "focus needs lost or gained";
    if (auto e = extra(1); !e.empty()) return e;
    if (arg(0) == "lost") {
      cmd.args = FocusEvent::Lost;
    } else if (arg(0) == "gained") {
      cmd.args = FocusEvent::Gained;
    } else {
      return "unknown focus event " + shown(arg(0)) + " (lost or gained)";
    }
    return {};
  }
  if (command == "net") {
    cmd.kind = ScriptCommandKind::Net;
    if (argc == 0) return "net needs online or offline";
    if (auto e = extra(1); !e.empty()) return e;
    if (arg(0) == "online") {
      cmd.args = NetState::Online;
    } else if (arg(0) == "offline") {
      cmd.args = NetState::Offline;
    } else {
      return "unknown net state " + shown(arg(0)) + " (online or offline)";
    }
    return {};
  }
  if (command == "ad") {
    cmd.kind = ScriptCommandKind::Ad;
    if (argc == 0) return "ad needs fill, nofill, close or destroy";
    if (auto e = extra(1); !e.empty()) return e;
    if (arg(0) == "fill") {
      cmd.args = AdAnswer::Fill;
    } else if (arg(0) == "nofill") {
      cmd.args = AdAnswer::NoFill;
    } else if (arg(0) == "close") {
      cmd.args = AdAnswer::Close;
    } else if (arg(0) == "destroy") {
      cmd.args = AdAnswer::Destroy;
    } else {
      return "unknown ad answer " + shown(arg(0)) + " (fill, nofill, close or destroy)";
    }
    return {};
  }
  if (command == "quit") {
    cmd.kind = ScriptCommandKind::Quit;
    // An empty string means success here, so a bare quit passes. Lines after it are still parsed
    // and checked.
    return extra(0);
  }
  return "unknown command " + shown(command) +
         " (swipe, drag, touch, key, pad, click, probe, app, focus, net, ad, quit)";
}

// Fills `text` with everything the reader gives, up to kMaxScriptBytes; returns an error
// message (empty on success). `read(buffer, size)` returns the bytes read, 0 at the end, or -1
// with the reason in `err`.
template <typename Read>
std::string readBounded(Read read, std::string& text) {
  char buffer[1 << 16];
  for (;;) {
    // Reset for every read, so that a failure without a reason of its own falls back to "read
    // failed".
    int err = 0;
    const std::ptrdiff_t n = read(buffer, sizeof buffer, err);
    if (n < 0) return err != 0 ? std::generic_category().message(err) : std::string("read failed");
    if (n == 0) return {};
    // Appended before the size test, so the text can pass the limit by at most one buffer before
    // it is refused; a script of exactly the limit is accepted.
    text.append(buffer, static_cast<std::size_t>(n));
    // Refused as soon as it is too long: an endless source (a device, a pipe) must not be read
    // until memory runs out.
    if (text.size() > kMaxScriptBytes)
      return "longer than " + std::to_string(kMaxScriptBytes >> 20) + " MiB, the most a script may hold";
  }
}

ScriptParseResult cannotRead(std::string_view source, const std::string& reason) {
  ScriptParseResult r;
  r.error = "cannot read script";
  if (!source.empty()) r.error += " " + std::string(source);
  r.error += ": " + reason;
  return r;
}

// Empty text, or text with only blank lines and comments, succeeds with no commands.
ScriptParseResult parseText(std::string_view text) {
  ScriptParseResult result;
  std::vector<Token> tokens;
  std::int64_t lastFrame = 0;
  std::int64_t gestureFrames = 0;
  int lineNo = 0;
  // Captures lineNo by reference, so the message names the line being parsed at the time of the
  // call. Dropping the earlier commands keeps a broken script from running in part.
  auto fail = [&result, &lineNo](const std::string& what) {
    result.commands.clear();
    result.error = "script line " + std::to_string(lineNo) + ": " + what;
    return result;
  };

  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    // The last line may lack a newline. That case needs its own branch: npos + 1 wraps to 0,
    // nothing would be removed and the loop would never end.
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    // Tested before the increment, since overflowing a signed int is undefined.
    if (lineNo == INT_MAX) return fail("too many lines");
    ++lineNo;
    if (lineNo == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);  // a UTF-8 BOM
    // A line holds one command; a huge one would only cost memory (a token per character).
    if (line.size() > kMaxLineBytes)
      return fail("longer than " + std::to_string(kMaxLineBytes) + " bytes, the most a line may hold");
    // Comes after the length test, so a long comment counts towards the line limit. Without a '#',
    // find gives npos and the whole line stays.
    line = line.substr(0, line.find('#'));

    tokens.clear();
    for (std::size_t i = 0; i < line.size();) {
      if (isSpace(line[i])) {
        ++i;
        continue;
      }
      const std::size_t start = i;
      while (i < line.size() && !isSpace(line[i])) ++i;
      // The end offset is measured in the line as it stands now, without BOM and comment;
      // parseCommand gets this same line, so its offsets match.
      tokens.push_back({line.substr(start, i - start), i});
    }
    // Blank and comment lines still advance lineNo, which keeps error messages in step with the
    // file.
    if (tokens.empty()) continue;

    ScriptCommand cmd;
    cmd.line = lineNo;
    if (!parseWhole(tokens[0].text, cmd.frame) || cmd.frame < 1) {
      return fail("bad frame " + shown(tokens[0].text) + " (a whole number >= 1)");
    }
    if (tokens.size() < 2) return fail("missing command after frame " + std::to_string(cmd.frame));
    // Equal frames pass, so several commands can share a frame and keep their order in the file:
    // 5, 5, 9 is accepted, 9 then 5 is not.
    if (cmd.frame < lastFrame) {
      return fail("frames must ascend (frame " + std::to_string(cmd.frame) + " after frame " +
                  std::to_string(lastFrame) + ")");
    }
    if (std::string err = parseCommand(line, tokens, cmd); !err.empty()) return fail(err);
    // The player keeps a step for every frame of a gesture until it has played.
    if (const auto* p = std::get_if<PointerArgs>(&cmd.args)) gestureFrames += p->frames;
    // The sum runs over the whole script, so many gestures that are each within their own limit
    // can still be refused together.
    if (gestureFrames > kMaxGestureFramesInAll) {
      return fail("its drags and touches last more than " + std::to_string(kMaxGestureFramesInAll) +
                  " frames in all, the most a script may hold");
    }
    lastFrame = cmd.frame;
    result.commands.push_back(std::move(cmd));
  }
  return result;
}

}  // namespace

std::span<const std::string_view> scriptKeyNames() { return kKeyNames; }

// Matches exactly, so "Enter" is not a key name while "enter" is.
bool isScriptKeyName(std::string_view name) {
  for (const auto k : kKeyNames) {
    if (k == name) return true;
  }
  return false;
}

ScriptParseResult parseScript(std::istream& in) {
  std::string text;
  const std::string error = readBounded(
      [&in](char* buffer, std::size_t size, int& err) -> std::ptrdiff_t {
        // The last, partial read sets the fail and end flags but still delivers bytes. gcount
        // reports them, and the next call gives 0, which ends the loop; only bad() counts as an
        // error.
        in.read(buffer, static_cast<std::streamsize>(size));
        if (in.bad()) {
          err = 0;
          return -1;
        }
        return static_cast<std::ptrdiff_t>(in.gcount());
      },
      text);
  if (!error.empty()) return cannotRead({}, error);
  return parseText(text);
}

ScriptParseResult parseScriptFile(const std::string& path) {
  // Read through the descriptor, not a stream: a stream takes a read error on standard input
  // for its end, and a broken script would run as a shorter one.
  const std::string source = path == "-" ? std::string("'-'") : shown(path);
  const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // The source text is built before the open, so nothing in between can overwrite errno.
  if (fd < 0) return cannotRead(source, std::generic_category().message(errno));
  std::string text;
  const std::string error = readBounded(
      [fd](char* buffer, std::size_t size, int& err) -> std::ptrdiff_t {
        for (;;) {
          const ssize_t n = ::read(fd, buffer, size);
          if (n >= 0) return n;
          // A signal arrived before any data was read; trying again keeps it from being reported
          // as a read error.
          if (errno == EINTR) continue;
          err = errno;
          return -1;
        }
      },
      text);
  // Standard input belongs to the process and stays open. Closing before the error test releases
  // the file on both paths, and the message is already built by then.
  if (fd != STDIN_FILENO) ::close(fd);
  if (!error.empty()) return cannotRead(source, error);
  return parseText(text);
}

}  // namespace app
