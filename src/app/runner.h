#pragma once
// The runner: turns command-line options into a running app (settings store, trace, records,
// overrides, script, first scene) and runs frames until the limit, a script `quit` or the app
// quitting. main() and the scenario tests both go through it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/script_player.h"
#include "engine/app.h"
#include "platform/settings_store.h"
#include "platform/store_folder.h"

namespace app {

class Window;
class ReplayRecorder;
class ReplayPlayer;
class ReplayBanner;
class AttractMode;
struct Replay;

class Runner {
 public:
  Runner();
  ~Runner();

  // Everything before the first frame. False with a one-line message for a bad data
  // directory (or one another copy of the game holds), trace file, screenshot path, script,
  // scene name or --set field.
  bool setUp(const Options& given, std::string& error);
  // Runs one frame; false once the run should end.
  bool step();
  // Runs to the end; returns the exit status.
  int run();
  // At exit: the trace is closed, the store checkpointed; --dump-records prints.
  void finish();
  // After finish(): the first output that could not be written (trace, standard output), as
  // one line; empty when everything was written.
  const std::string& outputError() const { return outputError_; }

  engine::App& app() { return *app_; }
  // The app's settings store; nullptr until setUp opened it.
  platform::SettingsStore* store() { return store_; }
  std::uint64_t seed() const { return seed_; }
  // The session's recorder; nullptr for a replay, a session without a data directory, or before
  // setUp.
  ReplayRecorder* recorder() { return recorder_.get(); }
  // Plays the session's last saved run: in a window, a second copy of the game shows it (this
  // one stays at its popup); headless, it only says which file. False when none was saved.
  bool watchLastRun();

 private:
  std::string dumpRecords() const;
  bool limitReached() const;
  bool loadReplay(const std::string& path, Options& options, Replay& replay, std::string& error);
  void replayControls();

  Options options_;
  platform::StoreFolder storeFolder_;  // declared before the store: the lock outlives it
  // Declared before the app: while it plays it holds the real store, which outlives the app's
  // components as the app's own service would.
  std::unique_ptr<AttractMode> attract_;
  std::unique_ptr<Window> window_;  // declared before the app: outlives it, so GL goes last
  std::unique_ptr<engine::App> app_;
  platform::SettingsStore* store_ = nullptr;  // owned by the app
  std::unique_ptr<ScriptPlayer> script_;
  std::unique_ptr<ReplayRecorder> recorder_;
  std::unique_ptr<ReplayPlayer> replay_;
  std::unique_ptr<ReplayBanner> banner_;
  std::vector<int> watchers_;        // process ids of the copies showing a replay
  std::int64_t replayRunStart_ = 1;  // a window replay runs the frames before it undrawn
  bool replayPaused_ = false;
  int replaySpeed_ = 1;
  std::uint64_t seed_ = 0;
  double frameSeconds_ = 1.0 / 60.0;
  // LANESHIFT_BLOCK_LOG=N: every N frames, the game thread's CPU time a frame over those N, on
  // standard error (how a long run's cost moves over its length; nothing else changes).
  std::uint64_t blockFrames_ = 0;
  double blockStartCpu_ = 0.0;
  void logBlock();
  std::optional<std::int64_t> frameLimit_;
  std::optional<double> secondsLimit_;
  bool finished_ = false;
  bool ready_ = false;  // setUp succeeded
  std::string outputError_;
};

// main(): parses, runs, prints a one-line message on stderr and returns non-zero on bad input.
int runMain(int argc, char** argv);

}  // namespace app
