#pragma once
// Records the session's input as the frame loop consumes it and saves a replay of every run
// when it ends (the game-over popup comes up, or the session ends mid-run), into the replay
// folder beside the store: the last kKeptRuns runs and the best one.
//
// A file holds the session from its first frame, since a run depends on everything before it
// (the menus' records, the random state); its `run` line says where the run worth watching
// begins. Files are written by a worker thread, each to a temporary name and renamed into
// place, so a frame never waits for the disk and a crash never leaves half a file. A write
// that fails (full disk, read-only folder) is one line on stderr and play goes on; it never
// reaches the records or the trace, so a run traces the same whether its replay saved or not.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/replay_file.h"

namespace engine {
class App;
}

namespace app {

class ReplayRecorder {
 public:
  static constexpr std::size_t kKeptRuns = 20;
  static constexpr std::string_view kBestName = "best.lsreplay";

  // `base` is the session's header (everything but the run's frames and the input).
  ReplayRecorder(engine::App& app, Replay base, std::filesystem::path folder);
  ~ReplayRecorder();  // finishes (waits for the writes)
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  // Step 1 of every frame, after every other input of the frame (script, autopilot).
  void onFrame();
  // The script's commands that act on the game without a device event.
  void onScriptCommand(const ScriptCommand& c);
  // The session ends: a run in progress is saved, the last saved run gets the frames played
  // since, and every write is done on return. Safe to call twice.
  void finish();

  // While on, a run that starts is the attract mode's: it is neither kept nor saved.
  void setAttract(bool on) { attract_ = on; }
  // While on, applied input is not kept: the attract mode's autopilot is pressing, and a
  // replay of the session makes those presses again.
  void setIgnoringInput(bool on) { ignoringInput_ = on; }

  // Returns once every save asked for so far is on disk (or has failed).
  void waitForWrites();

  // The file the most recent run was saved to (empty: none yet); written or being written.
  const std::filesystem::path& lastRunFile() const { return lastFile_; }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  struct Job {
    std::string name;
    Replay replay;
  };
  void add(ReplayEntry e);
  void save(std::int64_t endFrame, bool sameFileAsLast);
  void work();
  void write(const Job& job);
  bool writeFile(const std::filesystem::path& path, const std::string& text);
  void prune();
  void warn(const std::string& line);

  engine::App& app_;
  Replay base_;
  std::filesystem::path folder_;
  std::vector<ReplayEntry> entries_;
  std::size_t frameStart_ = 0;  // the first entry of the frame being recorded
  bool recording_ = true;
  bool attract_ = false;
  bool ignoringInput_ = false;
  bool finished_ = false;
  // Polled state the window sets directly.
  glm::vec2 screen_{0.0F};
  float dpi_ = 0.0F;
  bool pad_ = false;
  bool online_ = true;
  bool quit_ = false;
  // Runs.
  std::shared_ptr<std::uint64_t> sceneLoads_ = std::make_shared<std::uint64_t>(0);
  std::uint64_t sceneLoadsSeen_ = ~std::uint64_t{0};
  bool runOpen_ = false;
  std::int64_t runStart_ = 1;
  std::int64_t lastEnd_ = 0;
  std::int32_t lastScore_ = 0;
  std::int64_t lastRunStart_ = 1;
  std::filesystem::path lastFile_;
  std::uint64_t saved_ = 0;
  // The writer.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool writing_ = false;  // the worker holds a job
  std::condition_variable idle_;
  bool stop_ = false;
  std::thread worker_;
  // Worker-only state.
  bool warned_ = false;
  bool bestKnown_ = false;
  std::int32_t bestScore_ = 0;
  std::string bestFrom_;
};

}  // namespace app
