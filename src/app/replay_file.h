#pragma once
// A recorded session: everything a run depends on (the game's version, the seed, the records
// as the session found them, the options that change play) and the input the frame loop
// consumed, frame by frame. Played from its first frame it gives the same run, byte for byte.
//
// The file is line-based text (docs/replays.md). A replay file comes from anyone (a friend
// sends one), so the reader is strict: bounded size, line length and counts, every number in
// range, frames ascending, one clear message for the first bad line. Nothing in a file names a
// path or a command; object names only reach the UI's click by name, as a script's do.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "app/script.h"
#include "engine/input/input.h"

namespace app {

inline constexpr std::string_view kReplayMagic = "laneshift-replay 1";
inline constexpr std::string_view kReplayExtension = ".lsreplay";
inline constexpr std::size_t kMaxReplayBytes = std::size_t{8} << 20;
inline constexpr std::size_t kMaxReplayLineBytes = 4096;
inline constexpr std::size_t kMaxReplayEntries = 1000000;
inline constexpr std::size_t kMaxReplayRecords = 10000;
inline constexpr std::size_t kMaxReplaySets = 1000;
inline constexpr std::int64_t kMaxReplayFrames = std::int64_t{1} << 31;

// One thing that happened in a frame, in the order it happened.
struct ReplayEntry {
  enum class Kind : std::uint8_t {
    Input,       // a device event as it took effect (`input`)
    ScreenSize,  // the input's screen size changed (`size`)
    Dpi,         // the display's density changed (`number`)
    Gamepad,     // a controller was plugged in (flag true) or out
    AppPause,    // the app went to the background (flag true) or came back
    Net,         // the network went online (flag true) or offline
    Ad,          // the rewarded-video provider was told `ad`
    Click,       // the UI button of that object name was pressed by name (`name`)
    Probe,       // a probe event was traced for that object name (`name`)
    Quit,
  };
  std::int64_t frame = 1;
  Kind kind = Kind::Quit;
  engine::InputEvent input;
  glm::vec2 size{0.0F};
  float number = 0.0F;
  bool flag = false;
  AdAnswer ad = AdAnswer::Fill;
  std::string name;
  friend bool operator==(const ReplayEntry&, const ReplayEntry&) = default;
};

// One slot of one key of the store as the session found it.
struct ReplayRecord {
  std::string key;
  bool isText = false;
  std::int32_t intValue = 0;
  std::string textValue;
  friend bool operator==(const ReplayRecord&, const ReplayRecord&) = default;
};

struct Replay {
  std::string game;  // versionText() of the game that recorded it
  std::uint64_t seed = 0;
  std::string scene;
  std::optional<int> character;  // 0-4
  double fps = 60.0;
  bool headless = true;
  bool bot = false;  // the autopilot played; its swipes are in the input
  bool offline = false;
  AdsAnswer ads = AdsAnswer::Fill;
  glm::vec2 screen{1280.0F, 720.0F};  // the input's screen size before the first frame
  float dpi = 0.0F;
  std::vector<SetOption> sets;
  std::vector<ReplayRecord> store;    // the records before the session's own --record writes
  std::vector<RecordOption> records;  // those writes, in order
  std::int64_t runStart = 1;          // the frame the run worth watching began
  std::int64_t endFrame = 0;          // the frames the session ran
  std::int32_t score = 0;
  std::vector<ReplayEntry> entries;  // frames ascending, 1..endFrame
};

std::string formatReplay(const Replay& replay);

struct ReplayParseResult {
  Replay replay;      // meaningful only when ok()
  std::string error;  // one line ("replay line N: ..."); empty on success
  bool ok() const { return error.empty(); }
};

// The whole text of a file. Checks form and ranges, not the version (see versionMismatch).
ReplayParseResult parseReplay(std::string_view text);
// Reads at most kMaxReplayBytes; "cannot read replay 'PATH': <reason>" when it cannot.
ReplayParseResult readReplayFile(const std::filesystem::path& path);
// The one line to show when `replay` was made by another version of the game; empty when it
// was made by this one (versionText()).
std::string versionMismatch(const Replay& replay);

}  // namespace app
