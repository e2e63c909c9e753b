/*
 * Turns command-line arguments into an Options value or one error message, and builds the help
 * text from the same table. parseOptions() walks the arguments once: it finds the name in
 * kOptions, takes the value from behind '=' or from the next argument, and lets Parser::apply()
 * check it and write it into the result's options. Rules that span several options wait until the
 * walk is over, since options come in any order. A failure ends the parse at once and resets the
 * options, so nothing half parsed reaches the caller.
 */
#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "app/user_text.h"

#ifndef LANESHIFT_VERSION
// Stands in when the build defines no version. A definition has to be a string, as versionText()
// appends it.
#define LANESHIFT_VERSION "unknown"
#endif

namespace app {
namespace {

// Each id has a row in kOptions and a case in Parser::apply(). That switch has no default, so a
// compiler can warn about an id left out.
enum class Opt {
  Headless,
  Scene,
  Character,
  Seed,
  Fps,
  Frames,
  Seconds,
  Unpaced,
  Size,
  Fullscreen,
  Script,
  Replay,
  Bot,
  Trace,
  TraceEvery,
  DataDir,
  Record,
  DumpRecords,
  Set,
  Offline,
  Ads,
  Screenshot,
  Help,
  Version,
};

// `argument` does two jobs: it is the placeholder shown in the help and in the "needs a value"
// error, and its being empty tells the parser not to take a value.
struct OptionInfo {
  std::string_view name;
  Opt id;
  std::string_view argument;  // empty: a flag that takes no value
  // Consulted for options with a value only; a flag may be given twice whatever this says, since
  // setting it again changes nothing.
  bool repeatable;
  std::string_view help;
};

// One table drives both the parser and --help, so the two cannot drift apart.
constexpr OptionInfo kOptions[] = {
    {"--headless", Opt::Headless, "", false, "no window, no GL, no audio device (null backends); fixed frame time"},
    {"--scene", Opt::Scene, "NAME", false, "first scene (default: \"Intro\" in a window; \"Game2\" headless)"},
    {"--character", Opt::Character, "N", false, "the character index on show when a scene starts directly (0-4)"},
    {"--seed", Opt::Seed, "N", false, "random seed (default: from the clock; printed in the first log line)"},
    {"--fps", Opt::Fps, "F", false, "headless frame rate, 1 to 10000 (default 60)"},
    {"--frames", Opt::Frames, "N", false, "stop after N frames (also in a window); not with --seconds"},
    {"--seconds", Opt::Seconds, "S", false, "stop after S seconds of frame time (also in a window); not with --frames"},
    {"--unpaced", Opt::Unpaced, "", false, "in a window, draw as fast as possible instead of 60 frames a second"},
    {"--size", Opt::Size, "WxH", false, "the window's size in pixels, e.g. 1920x1080 (each side 160 to 16384)"},
    {"--fullscreen", Opt::Fullscreen, "", false, "start the window full screen (F11 switches back)"},
    {"--script", Opt::Script, "FILE", false, "scripted input; '-' reads standard input"},
    {"--replay", Opt::Replay, "FILE", false,
     "play a recorded run (its own seed, records and input; headless: the same trace)"},
    {"--bot", Opt::Bot, "", false, "the autopilot steers (it reads the track ahead and swipes)"},
    {"--trace", Opt::Trace, "FILE", false, "JSON lines; '-' writes standard output"},
    {"--trace-every", Opt::TraceEvery, "K", false, "frame lines every K frames (events always)"},
    {"--data-dir", Opt::DataDir, "DIR", false, "where the settings store lives (default $XDG_DATA_HOME/laneshift)"},
    {"--record", Opt::Record, "KEY=int:V|KEY=text:V", true, "write a record before the first scene loads (repeatable)"},
    {"--dump-records", Opt::DumpRecords, "", false,
     "at exit, print every record as one JSON object on standard output"},
    {"--set", Opt::Set, "Class.field=V", true,
     "override an editor value of every component of that class (repeatable)"},
    {"--offline", Opt::Offline, "", false, "the network check reports no connection"},
    {"--ads", Opt::Ads, "fill|nofill", false, "what the rewarded-video provider answers to a load (default fill)"},
    {"--screenshot", Opt::Screenshot, "F:PATH", true,
     "in a window (or an offscreen GL context), save frame F as PNG (repeatable)"},
    {"--help", Opt::Help, "", false, "print this text and exit"},
    {"--version", Opt::Version, "", false, "print the version and exit"},
};

constexpr std::size_t kOptionCount = sizeof kOptions / sizeof kOptions[0];

// The whole text has to be the number: "60fps" stops at the 'f' and fails. from_chars also reads
// "inf" and "nan", which the last test turns away. `out` may already be overwritten when this
// returns false (60 in that example), so use it only on true.
bool parseFinite(std::string_view s, double& out) {
  if (s.empty()) return false;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), out);
  return res.ec == std::errc() && res.ptr == s.data() + s.size() && std::isfinite(out);
}

// ASCII letters, digits and '_' with no digit in front, compared by hand so the locale has no say:
// "a1" passes, "1a" and an empty name do not.
bool isIdentifier(std::string_view s) {
  if (s.empty()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

// Writes straight into the Options it was given, which must outlive it. Values are parsed into
// locals first and stored once they pass, so a refused value leaves its field as it was.
class Parser {
 public:
  explicit Parser(Options& o) : o_(o) {}

  // Applies one option's value; returns an error message or an empty string.
  std::string apply(const OptionInfo& option, std::string_view v) {
    const std::string name(option.name);
    // The common front of the error messages; a case appends what it expected, as in "... is not a
    // frame rate from 1 to 10000".
    const std::string bad = "option '" + name + "': " + shown(v) + " is not ";
    switch (option.id) {
      case Opt::Headless:
        o_.headless = true;
        break;
      case Opt::Unpaced:
        o_.unpaced = true;
        break;
      case Opt::Fullscreen:
        o_.fullscreen = true;
        break;
      case Opt::Size: {
        constexpr int kMinSide = 160;
        constexpr int kMaxSide = 16384;
        // For "1920x1080" the 'x' is at 4, so the width is read from "1920" and the height from
        // "1080". The limits are tested last, when both sides hold parsed numbers.
        const auto x = v.find('x');
        WindowSizeOption size;
        if (x == std::string_view::npos || !parseWhole(v.substr(0, x), size.width) ||
            !parseWhole(v.substr(x + 1), size.height) || size.width < kMinSide || size.width > kMaxSide ||
            size.height < kMinSide || size.height > kMaxSide) {
          return bad + "a window size WxH in pixels, each side 160 to 16384 (e.g. 1920x1080)";
        }
        o_.size = size;
        break;
      }
      case Opt::Bot:
        o_.bot = true;
        break;
      case Opt::DumpRecords:
        o_.dumpRecords = true;
        break;
      case Opt::Offline:
        o_.offline = true;
        break;
      case Opt::Help:
        o_.help = true;
        break;
      case Opt::Version:
        o_.version = true;
        break;
      case Opt::Scene:
        // A value can be empty even though one was given: "--scene=" and an empty argument both
        // arrive here.
        if (v.empty()) return "option '" + name + "' needs a scene name";
        o_.scene = std::string(v);
        break;
      case Opt::Character: {
        int n = 0;
        if (!parseWhole(v, n) || n < 0 || n > 4) return bad + "a character index (0-4)";
        o_.character = n;
        break;
      }
      case Opt::Seed: {
        std::uint64_t n = 0;
        if (!parseWhole(v, n)) return bad + "a whole number from 0 to 18446744073709551615";
        o_.seed = n;
        break;
      }
      case Opt::Fps: {
        double f = 0;
        // Below 1 a frame would span many seconds of physics steps: that is a mistake, not a run.
        if (!parseFinite(v, f) || f < 1.0 || f > 10000.0) return bad + "a frame rate from 1 to 10000";
        o_.fps = f;
        break;
      }
      case Opt::Frames: {
        std::int64_t n = 0;
        // 0 is accepted and still counts as given: the field is then set, which is what the clash
        // with --seconds looks at.
        if (!parseWhole(v, n) || n < 0) return bad + "a frame count (a whole number >= 0)";
        o_.frames = n;
        break;
      }
      case Opt::Seconds: {
        double s = 0;
        if (!parseFinite(v, s) || s < 0) return bad + "a number of seconds >= 0";
        o_.seconds = s;
        break;
      }
      case Opt::Script:
        if (v.empty()) return "option '" + name + "' needs a file name ('-' for standard input)";
        o_.script = std::string(v);
        break;
      case Opt::Replay:
        if (v.empty()) return "option '" + name + "' needs a file name";
        o_.replay = std::string(v);
        break;
      case Opt::Trace:
        if (v.empty()) return "option '" + name + "' needs a file name ('-' for standard output)";
        o_.trace = std::string(v);
        break;
      case Opt::TraceEvery: {
        int k = 0;
        if (!parseWhole(v, k) || k < 1) return bad + "a whole number >= 1";
        o_.traceEvery = k;
        break;
      }
      case Opt::DataDir:
        if (v.empty()) return "option '" + name + "' needs a directory";
        o_.dataDir = std::string(v);
        break;
      case Opt::Record:
        return applyRecord(v, bad);
      case Opt::Set: {
        const auto eq = v.find('=');
        // The dot is sought in front of the '=' only, so a dot in the value does not count:
        // "A.b=1.5" has its dot at 1 and '=' at 3, giving class "A", field "b" (3 - 1 - 1 = 1
        // character) and value "1.5".
        const auto dot = v.substr(0, eq).find('.');
        if (eq == std::string_view::npos || dot == std::string_view::npos) return bad + "Class.field=V";
        SetOption s{std::string(v.substr(0, dot)), std::string(v.substr(dot + 1, eq - dot - 1)),
                    std::string(v.substr(eq + 1))};
        // This also catches a second dot: "A.b.c=1" splits into class "A" and field "b.c", which
        // is no identifier. Whether the class or field exists, and whether the value suits it, is
        // not checked here.
        if (!isIdentifier(s.className) || !isIdentifier(s.field)) {
          return bad + "Class.field=V (class and field are names of letters, digits and _)";
        }
        o_.sets.push_back(std::move(s));
        break;
      }
      case Opt::Ads:
        // The match is exact, so "Fill" is refused.
        if (v == "fill") {
          o_.ads = AdsAnswer::Fill;
        } else if (v == "nofill") {
          o_.ads = AdsAnswer::NoFill;
        } else {
          return bad + "fill or nofill";
        }
        break;
      case Opt::Screenshot: {
        // The first colon splits, so the path may hold more of them: "12:a:b.png" is frame 12
        // saved to "a:b.png".
        const auto colon = v.find(':');
        ScreenshotOption shot;
        if (colon == std::string_view::npos) return bad + "F:PATH";
        if (!parseWhole(v.substr(0, colon), shot.frame) || shot.frame < 1) {
          return bad + "F:PATH with a frame number >= 1";
        }
        shot.path = std::string(v.substr(colon + 1));
        if (shot.path.empty()) return bad + "F:PATH with a file name";
        o_.screenshots.push_back(std::move(shot));
        break;
      }
    }
    return {};
  }

 private:
  // Splits KEY=kind:V at the first '=', so a text may contain '=' but a key cannot:
  // "name=text:a=b" gives key "name" and text "a=b". Returns an empty string on success, as
  // apply() does.
  std::string applyRecord(std::string_view v, const std::string& bad) {
    const auto eq = v.find('=');
    if (eq == std::string_view::npos || eq == 0) return bad + "KEY=int:V or KEY=text:V";
    RecordOption r;
    r.key = std::string(v.substr(0, eq));
    // Records are text keys: bytes that are not UTF-8 would show as other characters in the
    // trace and the dump than the ones stored, and the record could not be named again.
    if (!engine::isValidUtf8(r.key)) return "option '--record': the key " + shown(r.key) + " is not valid UTF-8";
    const std::string_view rest = v.substr(eq + 1);
    if (rest.starts_with("int:")) {
      r.kind = RecordOption::Kind::Int;
      // The 4 skips "int:", so "coins=int:12" parses "12"; the 5 below skips "text:" in the same
      // way.
      if (!parseWhole(rest.substr(4), r.intValue)) {
        return bad + "KEY=int:V with V a 32-bit whole number";
      }
    } else if (rest.starts_with("text:")) {
      r.kind = RecordOption::Kind::Text;
      r.textValue = std::string(rest.substr(5));
      if (!engine::isValidUtf8(r.textValue)) {
        return "option '--record': the text value " + shown(r.textValue) + " is not valid UTF-8";
      }
    } else {
      return bad + "KEY=int:V or KEY=text:V";
    }
    // Reached only by a record that passed every check. The same key may come twice; both entries
    // are kept in command-line order.
    o_.records.push_back(std::move(r));
    return {};
  }

  Options& o_;
};

// Names match in full, with no abbreviations: "--frame" does not find "--frames". The pointer
// leads into kOptions itself, which parseOptions() relies on to work out the row number.
const OptionInfo* findOption(std::string_view name) {
  for (const auto& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

}  // namespace

// `args` leaves out the program's name. Texts that are kept are copied into Options, so the views
// need to live only for the duration of the call.
ParseResult parseOptions(std::span<const std::string_view> args) {
  ParseResult result;
  Parser parser(result.options);
  bool seen[kOptionCount] = {};
  // Puts the options back to their defaults before returning, so even a --help seen earlier is
  // lost when a later argument is wrong. It assigns into the same object, so the parser's
  // reference stays good.
  auto fail = [&result](std::string message) {
    result.options = Options{};
    result.error = std::move(message);
    return result;
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // There are no positional arguments: a plain word, a single-dash option and a bare "--" all
    // end here.
    if (!arg.starts_with("--") || arg.size() == 2) {
      return fail("unexpected argument " + shown(arg) + " (see --help)");
    }
    // The first '=' ends the name and later ones stay in the value: "--record=k=int:5" is
    // "--record" with "k=int:5".
    const auto eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    const OptionInfo* option = findOption(name);
    if (option == nullptr) return fail("unknown option " + shown(name) + " (see --help)");
    const std::string quotedName = "'" + std::string(option->name) + "'";

    std::string_view value;
    if (option->argument.empty()) {
      // The sign alone is enough to refuse it, so "--bot=" fails as well as "--bot=1".
      if (eq != std::string_view::npos) return fail("option " + quotedName + " takes no value");
    } else if (eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
    } else {
      // "--scene --headless" is a forgotten value, not a scene named "--headless"; a value that
      // really starts with "--" can be given as --scene=--name.
      if (i + 1 >= args.size() || (args[i + 1].starts_with("--") && args[i + 1].size() > 2)) {
        return fail("option " + quotedName + " needs a value (" + std::string(option->argument) + ")");
      }
      // Moving `i` on consumes the value, so the loop does not read it again as an option.
      value = args[++i];
    }

    // The row number in kOptions, which is also the option's slot in `seen`.
    const auto index = static_cast<std::size_t>(option - kOptions);
    // A second value for a single-valued option is most likely a mistake, and silently taking
    // one of the two would make a run differ from what its command line seems to say.
    if (seen[index] && !option->repeatable && !option->argument.empty()) {
      return fail("option " + quotedName + " given more than once");
    }
    seen[index] = true;
    if (std::string err = parser.apply(*option, value); !err.empty()) return fail(std::move(err));
  }

  // Tests whether each was given, not its value, so "--frames 0 --seconds 0" clashes too.
  if (result.options.frames && result.options.seconds) {
    return fail("option '--frames' cannot be used with '--seconds'");
  }
  if (result.options.replay) {
    // A replay plays what its file holds; these would make it another run than the one recorded.
    // It opens no data directory either: it books nothing.
    const Options& o = result.options;
    // For options whose field has a value either way: "--fps 60" leaves the same number as no
    // --fps at all, and only `seen` tells them apart. It looks the id up in the table, so the
    // order of Opt need not follow the order of the rows.
    const auto seenOption = [&seen](Opt id) {
      for (std::size_t k = 0; k < kOptionCount; ++k) {
        if (kOptions[k].id == id) return seen[k];
      }
      return false;
    };
    const std::pair<bool, const char*> clashes[] = {{o.script.has_value(), "--script"},
                                                    {o.bot, "--bot"},
                                                    {o.seed.has_value(), "--seed"},
                                                    {o.scene.has_value(), "--scene"},
                                                    {o.character.has_value(), "--character"},
                                                    {!o.records.empty(), "--record"},
                                                    {!o.sets.empty(), "--set"},
                                                    {o.offline, "--offline"},
                                                    {o.dataDir.has_value(), "--data-dir"},
                                                    {seenOption(Opt::Fps), "--fps"},
                                                    {seenOption(Opt::Ads), "--ads"}};
    // With several clashes the error names the first in the list above, not the first on the
    // command line.
    for (const auto& [given, name] : clashes) {
      if (given) return fail(std::string("option '--replay' cannot be used with '") + name + "'");
    }
  }
  return result;
}

// Skips argv[0], the program's name. A null argv or an argc of 0 gives an empty list, and so the
// default options.
ParseResult parseOptions(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  if (argv != nullptr) {
    for (int i = 1; i < argc; ++i) {
      if (argv[i] != nullptr) args.emplace_back(argv[i]);
    }
  }
  return parseOptions(std::span<const std::string_view>(args));
}

std::string helpText() {
  std::string text = "usage: laneshift [options]\n";
  std::size_t width = 0;
  for (const auto& option : kOptions) {
    // The widest "name argument" pair, where the 1 is the space between them; a flag counts its
    // name alone. "--fps F" is 5 + 1 + 1 = 7.
    width = std::max(width, option.name.size() + (option.argument.empty() ? 0 : option.argument.size() + 1));
  }
  for (const auto& option : kOptions) {
    std::string left = "  " + std::string(option.name);
    if (!option.argument.empty()) left += " " + std::string(option.argument);
    // The 4 is the indent of 2 plus a gap of at least 2. The widest row, --record with its
    // 20-character placeholder, takes 8 + 1 + 20 = 29, so each help text starts after 33
    // characters.
    left.resize(width + 4, ' ');
    text += left;
    text += option.help;
    text += "\n";
  }
  text += "Options with a value also take the form --option=value.\n";
  return text;
}

std::string versionText() { return std::string("laneshift ") + LANESHIFT_VERSION; }

}  // namespace app
