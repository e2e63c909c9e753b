#include "app/replay_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>

#include "app/user_text.h"
#include "engine/app.h"
#include "engine/log.h"
#include "game/menus/ui_manager.h"
#include "game/run_interface/pop_up_script.h"
#include "game/run_interface/score_script.h"
#include "platform/network.h"

namespace app {
namespace {

using Kind = ReplayEntry::Kind;

// Names sort in the order the runs ended: UTC time to the millisecond, then a counter.
std::string runFileName(std::uint64_t n) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "run-%04d%02d%02d-%02d%02d%02d-%03d-%03llu", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms),
                static_cast<unsigned long long>(n % 1000));
  return std::string(buf) + std::string(kReplayExtension);
}

bool isRunFile(const std::string& name) { return name.starts_with("run-") && name.ends_with(kReplayExtension); }

}  // namespace

ReplayRecorder::ReplayRecorder(engine::App& app, Replay base, std::filesystem::path folder)
    : app_(app), base_(std::move(base)), folder_(std::move(folder)) {
  entries_.reserve(4096);
  screen_ = base_.screen;
  dpi_ = base_.dpi;
  online_ = !base_.offline;
  app_.input().setAppliedObserver([this](const engine::InputEvent& e) {
    if (ignoringInput_) return;
    // Moves with nothing between them leave only the last position: keep that one.
    if (e.kind == engine::InputEvent::Kind::MouseMove && entries_.size() > frameStart_ &&
        entries_.back().kind == Kind::Input && entries_.back().input.kind == e.kind) {
      entries_.back().input = e;
      return;
    }
    ReplayEntry r;
    r.kind = Kind::Input;
    r.input = e;
    add(std::move(r));
  });
  app_.setAppPauseFilter([this](bool paused) {
    ReplayEntry r;
    r.kind = Kind::AppPause;
    r.flag = paused;
    add(std::move(r));
    return true;
  });
  // The app keeps its hooks for its life, which may be longer than the recorder's: the hook
  // holds a counter of its own.
  app_.addSceneChangeHook([loads = sceneLoads_] { ++*loads; });
}

ReplayRecorder::~ReplayRecorder() {
  finish();
  app_.input().setAppliedObserver({});
  app_.setAppPauseFilter({});
}

void ReplayRecorder::add(ReplayEntry e) {
  if (!recording_) return;
  // Frame numbers are given when the frame's entries are complete (onFrame): events applied
  // at the start of a frame come before its frame count moves on.
  entries_.push_back(std::move(e));
}

void ReplayRecorder::onScriptCommand(const ScriptCommand& c) {
  ReplayEntry r;
  switch (c.kind) {
    case ScriptCommandKind::Click:
      r.kind = Kind::Click;
      r.name = std::get<std::string>(c.args);
      break;
    case ScriptCommandKind::Probe:
      r.kind = Kind::Probe;
      r.name = std::get<std::string>(c.args);
      break;
    case ScriptCommandKind::Ad:
      r.kind = Kind::Ad;
      r.ad = std::get<AdAnswer>(c.args);
      break;
    case ScriptCommandKind::Net:
      r.kind = Kind::Net;
      r.flag = std::get<NetState>(c.args) == NetState::Online;
      online_ = r.flag;
      break;
    default:
      return;  // device input and the app's pauses are recorded where they take effect
  }
  add(std::move(r));
}

void ReplayRecorder::onFrame() {
  const auto frame = static_cast<std::int64_t>(app_.time().frameCount);
  if (recording_) {
    // What the window sets directly, in front of the frame's events as it came before them.
    std::vector<ReplayEntry> state;
    const engine::Input& in = app_.input();
    if (in.screenSize() != screen_) {
      screen_ = in.screenSize();
      ReplayEntry r;
      r.kind = Kind::ScreenSize;
      r.size = screen_;
      state.push_back(r);
    }
    if (in.dpi() != dpi_) {
      dpi_ = in.dpi();
      ReplayEntry r;
      r.kind = Kind::Dpi;
      r.number = dpi_;
      state.push_back(r);
    }
    if (in.gamepadConnected() != pad_) {
      pad_ = in.gamepadConnected();
      ReplayEntry r;
      r.kind = Kind::Gamepad;
      r.flag = pad_;
      state.push_back(r);
    }
    if (platform::Network::isOnline() != online_) {
      online_ = platform::Network::isOnline();
      ReplayEntry r;
      r.kind = Kind::Net;
      r.flag = online_;
      state.push_back(r);
    }
    if (!state.empty()) {
      entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(frameStart_), state.begin(), state.end());
    }
    if (app_.quitRequested() && !quit_) {
      quit_ = true;
      ReplayEntry r;
      r.kind = Kind::Quit;
      entries_.push_back(r);
    }
    for (std::size_t i = frameStart_; i < entries_.size(); ++i) entries_[i].frame = frame;
    frameStart_ = entries_.size();
    if (entries_.size() > kMaxReplayEntries / 2) {
      // A replay reader refuses files this long; a session this busy stops recording.
      recording_ = false;
      runOpen_ = false;
      engine::log("replay: this session's input is too long to record; its runs are not saved");
    }
  }
  if (!recording_) return;

  if (*sceneLoads_ != sceneLoadsSeen_) {
    sceneLoadsSeen_ = *sceneLoads_;
    if (app_.activeSceneName() == UIManager::kRunScene && !attract_) {
      runOpen_ = true;
      runStart_ = frame;
    } else {
      runOpen_ = false;  // left the run (for the menu) without a game over: nothing to keep
    }
  }
  if (runOpen_) {
    const PopUPScript* popups = PopUPScript::Instance();
    if (popups && std::strcmp(popups->shownPopup(), "gameover") == 0) {
      runOpen_ = false;
      lastRunStart_ = runStart_;
      lastScore_ = ScoreScript::score;
      save(frame, false);
    }
  }
}

void ReplayRecorder::save(std::int64_t endFrame, bool sameFileAsLast) {
  Job job;
  job.name = sameFileAsLast ? lastFile_.filename().string() : runFileName(saved_++);
  job.replay = base_;
  job.replay.runStart = lastRunStart_;
  job.replay.endFrame = endFrame;
  job.replay.score = lastScore_;
  // Entries of the frame being recorded are not complete yet.
  job.replay.entries.assign(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(frameStart_));
  lastFile_ = folder_ / job.name;
  lastEnd_ = endFrame;
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
  }
  wake_.notify_one();
}

void ReplayRecorder::finish() {
  if (finished_) return;
  finished_ = true;
  if (recording_) {
    const auto frame = static_cast<std::int64_t>(app_.time().frameCount);
    if (runOpen_) {
      // The session ended during a run: that run is kept as it stands.
      runOpen_ = false;
      lastRunStart_ = runStart_;
      lastScore_ = ScoreScript::score;
      save(frame, false);
    } else if (!lastFile_.empty() && frame > lastEnd_) {
      // The frames after the last game over (the popup, the buttons pressed) complete it.
      save(frame, true);
    }
  }
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
}

void ReplayRecorder::waitForWrites() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !writing_; });
}

void ReplayRecorder::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      writing_ = true;
    }
    write(job);
    {
      const std::lock_guard lock(mutex_);
      writing_ = false;
    }
    idle_.notify_all();
  }
}

void ReplayRecorder::warn(const std::string& line) {
  // Once a session: a full disk would say the same after every run. Not through engine::log,
  // whose lines go into the trace at a frame this thread cannot know.
  if (warned_) return;
  warned_ = true;
  std::fprintf(stderr, "laneshift: replay: %s (play goes on without it)\n", line.c_str());
}

bool ReplayRecorder::writeFile(const std::filesystem::path& path, const std::string& text) {
  const std::filesystem::path tmp = path.parent_path() / ("." + path.filename().string() + ".tmp");
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    warn("cannot save " + shown(path.string()) + ": " + std::strerror(errno));
    return false;
  }
  std::size_t done = 0;
  int err = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && std::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(tmp.c_str());
    warn("cannot save " + shown(path.string()) + ": " + std::strerror(err));
    return false;
  }
  return true;
}

void ReplayRecorder::write(const Job& job) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) {
    warn("cannot make the folder " + shown(folder_.string()) + ": " + ec.message());
    return;
  }
  const std::string text = formatReplay(job.replay);
  if (!writeFile(folder_ / job.name, text)) return;
  if (!bestKnown_) {
    // The best so far is whatever the best file says; one that cannot be read counts for nothing.
    bestKnown_ = true;
    const ReplayParseResult best = readReplayFile(folder_ / kBestName);
    bestScore_ = best.ok() ? best.replay.score : std::numeric_limits<std::int32_t>::min();
  }
  // A run's completed file (the frames after its game over) replaces its own best copy too.
  if (job.replay.score > bestScore_ || (job.name == bestFrom_ && job.replay.score >= bestScore_)) {
    if (writeFile(folder_ / kBestName, text)) {
      bestScore_ = job.replay.score;
      bestFrom_ = job.name;
    }
  }
  prune();
}

void ReplayRecorder::prune() {
  std::error_code ec;
  std::vector<std::string> runs;
  for (auto it = std::filesystem::directory_iterator(folder_, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (isRunFile(name) && it->is_regular_file(ec)) runs.push_back(name);
  }
  if (runs.size() <= kKeptRuns) return;
  std::sort(runs.begin(), runs.end());
  for (std::size_t i = 0; i + kKeptRuns < runs.size(); ++i) std::filesystem::remove(folder_ / runs[i], ec);
}

}  // namespace app
