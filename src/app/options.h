#pragma once
// The command line of the game and its headless runner. Parsing checks every syntax and range
// it can without an app (numbers, enums, the shape of --record and --set); what needs the game
// (scene names, field names, the data directory) is checked by the app.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// --record KEY=int:V | KEY=text:V: written to the settings store before the first scene loads.
struct RecordOption {
  enum class Kind { Int, Text };
  std::string key;
  Kind kind = Kind::Int;
  std::int32_t intValue = 0;  // Kind::Int
  std::string textValue;      // Kind::Text
};

// --set Class.field=V: the value text is converted by the app, which knows the field's type.
struct SetOption {
  std::string className;
  std::string field;
  std::string valueText;
};

// --screenshot F:PATH
struct ScreenshotOption {
  std::int64_t frame = 0;
  std::string path;
};

// --size WxH: the window's size in pixels, each side 160 to 16384.
struct WindowSizeOption {
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowSizeOption&, const WindowSizeOption&) = default;
};

enum class AdsAnswer { Fill, NoFill };

struct Options {
  bool headless = false;
  std::optional<std::string> scene;
  std::optional<int> character;        // 0-4
  std::optional<std::uint64_t> seed;   // none: the app takes one from the clock
  double fps = 60.0;                   // 1-10000
  std::optional<std::int64_t> frames;  // >= 0; never set together with seconds
  std::optional<double> seconds;       // >= 0, finite
  bool unpaced = false;
  std::optional<WindowSizeOption> size;  // none: the window's default
  bool fullscreen = false;               // the window starts full screen (F11 still toggles)
  std::optional<std::string> script;     // "-" = standard input
  // A recorded session to play; it brings its own seed, scene, records and input, so it is
  // never given with the options that set those.
  std::optional<std::string> replay;
  bool bot = false;
  std::optional<std::string> trace;  // "-" = standard output
  int traceEvery = 1;                // >= 1
  std::optional<std::string> dataDir;
  std::vector<RecordOption> records;  // in command-line order
  bool dumpRecords = false;
  std::vector<SetOption> sets;  // in command-line order
  bool offline = false;
  AdsAnswer ads = AdsAnswer::Fill;
  std::vector<ScreenshotOption> screenshots;  // in command-line order
  bool help = false;
  bool version = false;
};

struct ParseResult {
  Options options;    // meaningful only when ok()
  std::string error;  // one line naming the option and what is wrong; empty on success
  bool ok() const { return error.empty(); }
};

// `args` are the arguments after the program name. Never throws, never exits.
ParseResult parseOptions(std::span<const std::string_view> args);
// argv as main() receives it: argv[0] (the program) is skipped.
ParseResult parseOptions(int argc, const char* const* argv);

// The usage text for --help: every option with a one-line explanation. Ends with a newline.
std::string helpText();
// One line for --version, e.g. "laneshift 0.1.0". No newline.
std::string versionText();

}  // namespace app
