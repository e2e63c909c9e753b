#include "app/script.h"

#include "app/user_text.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

namespace app {
namespace {

// Names follow SDL's lowercase key names where one exists, so the input layer can map them
// with a table of its own; back and pause are the game's two meaningful keys.
constexpr std::string_view kKeyNames[] = {
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r",
    "s", "t", "u", "v", "w", "x", "y", "z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "up", "down", "left", "right", "space", "enter", "escape", "backspace", "tab",
    "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12",
    "back", "pause",
};

struct SwipeName {
  std::string_view name;
  SwipeDirection direction;
};
constexpr SwipeName kSwipes[] = {
    {"up", SwipeDirection::Up},           {"down", SwipeDirection::Down},
    {"left", SwipeDirection::Left},       {"right", SwipeDirection::Right},
    {"upleft", SwipeDirection::UpLeft},   {"upright", SwipeDirection::UpRight},
    {"downleft", SwipeDirection::DownLeft}, {"downright", SwipeDirection::DownRight},
};
constexpr std::string_view kSwipeList = "up, down, left, right, upleft, upright, downleft, downright";

struct Token {
  std::string_view text;
  std::size_t end;  // offset just past the token in the line
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool parsePoint(std::string_view s, ScriptPoint& p) {
  const auto comma = s.find(',');
  if (comma == std::string_view::npos) return false;
  return parseWhole(s.substr(0, comma), p.x) && parseWhole(s.substr(comma + 1), p.y) &&
         std::isfinite(p.x) && std::isfinite(p.y);
}

// Fills `cmd` from the tokens after the frame; returns an error text or an empty string.
std::string parseCommand(std::string_view line, const std::vector<Token>& tokens,
                         ScriptCommand& cmd) {
  const std::string_view command = tokens[1].text;
  const std::size_t argc = tokens.size() - 2;
  auto arg = [&tokens](std::size_t i) { return tokens[i + 2].text; };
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
    if (argc == 3 && (!parseWhole(arg(2), p.frames) || p.frames < 0)) {
      return "bad frame count " + shown(arg(2)) + " (a whole number >= 0)";
    }
    cmd.args = p;
    return {};
  }
  if (command == "key") {
    cmd.kind = ScriptCommandKind::Key;
    if (argc == 0) return "key needs a key name (back, pause, a-z, 0-9, up, enter, f1, ...)";
    if (auto e = extra(1); !e.empty()) return e;
    if (!isScriptKeyName(arg(0))) return "unknown key name " + shown(arg(0));
    cmd.args = std::string(arg(0));
    return {};
  }
  if (command == "click" || command == "probe") {
    cmd.kind = command == "click" ? ScriptCommandKind::Click : ScriptCommandKind::Probe;
    // Object names may contain spaces: the name is the rest of the line.
    const std::string_view name = trim(line.substr(tokens[1].end));
    if (name.empty()) return std::string(command) + " needs an object name";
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
    return extra(0);
  }
  return "unknown command " + shown(command) +
         " (swipe, drag, touch, key, click, probe, app, focus, net, ad, quit)";
}

// Parses the stream; a read failure is reported with `source` ("'PATH'" or empty).
ScriptParseResult parseStream(std::istream& in, std::string_view source) {
  ScriptParseResult result;
  std::string raw;
  std::vector<Token> tokens;
  std::int64_t lastFrame = 0;
  int lineNo = 0;
  auto fail = [&result, &lineNo](const std::string& what) {
    result.commands.clear();
    result.error = "script line " + std::to_string(lineNo) + ": " + what;
    return result;
  };

  while (std::getline(in, raw)) {
    if (lineNo == INT_MAX) return fail("too many lines");
    ++lineNo;
    std::string_view line = raw;
    if (lineNo == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);  // a UTF-8 BOM
    line = line.substr(0, line.find('#'));

    tokens.clear();
    for (std::size_t i = 0; i < line.size();) {
      if (isSpace(line[i])) {
        ++i;
        continue;
      }
      const std::size_t start = i;
      while (i < line.size() && !isSpace(line[i])) ++i;
      tokens.push_back({line.substr(start, i - start), i});
    }
    if (tokens.empty()) continue;

    ScriptCommand cmd;
    cmd.line = lineNo;
    if (!parseWhole(tokens[0].text, cmd.frame) || cmd.frame < 1) {
      return fail("bad frame " + shown(tokens[0].text) + " (a whole number >= 1)");
    }
    if (tokens.size() < 2) return fail("missing command after frame " + std::to_string(cmd.frame));
    if (cmd.frame < lastFrame) {
      return fail("frames must ascend (frame " + std::to_string(cmd.frame) + " after frame " +
                  std::to_string(lastFrame) + ")");
    }
    if (std::string err = parseCommand(line, tokens, cmd); !err.empty()) return fail(err);
    lastFrame = cmd.frame;
    result.commands.push_back(std::move(cmd));
  }

  if (in.bad()) {
    const int err = errno;
    result.commands.clear();
    result.error = "cannot read script";
    if (!source.empty()) result.error += " " + std::string(source);
    result.error += ": read failed after line " + std::to_string(lineNo);
    if (err != 0) result.error += " (" + std::generic_category().message(err) + ")";
  }
  return result;
}

}  // namespace

std::span<const std::string_view> scriptKeyNames() { return kKeyNames; }

bool isScriptKeyName(std::string_view name) {
  for (const auto k : kKeyNames) {
    if (k == name) return true;
  }
  return false;
}

ScriptParseResult parseScript(std::istream& in) { return parseStream(in, {}); }

ScriptParseResult parseScriptFile(const std::string& path) {
  if (path == "-") return parseStream(std::cin, "'-'");
  const std::string source = shown(path);
  auto cannot = [&source](const std::string& reason) {
    ScriptParseResult r;
    r.error = "cannot read script " + source + ": " + reason;
    return r;
  };
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    return cannot(std::generic_category().message(EISDIR));
  }
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    const int err = errno;
    return cannot(err != 0 ? std::generic_category().message(err) : std::string("cannot open"));
  }
  errno = 0;
  return parseStream(file, source);
}

}  // namespace app
