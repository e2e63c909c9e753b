#include "app/runner.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <system_error>

#include "app/attract_mode.h"
#include "app/autopilot.h"
#include "app/replay_banner.h"
#include "app/replay_file.h"
#include "app/replay_player.h"
#include "app/replay_recorder.h"
#include "app/user_text.h"
#include "app/window.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/audio/sdl_audio_backend.h"
#include "engine/json_writer.h"
#include "engine/log.h"
#include "engine/printable.h"
#include "game/content/music.h"
#include "game/content/sounds.h"
#include "game/game.h"
#include "game/menus/character_selection.h"
#include "game/menus/phrases.h"
#include "game/menus/run_seeds.h"
#include "game/run_interface/run_replays.h"
#include "platform/data_dir.h"
#include "platform/localization.h"
#include "platform/network.h"
#include "platform/rewarded_video_provider.h"

namespace app {
namespace {

std::uint64_t clockSeed() {
  std::random_device rd;
  const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return (static_cast<std::uint64_t>(rd()) << 32) ^ now;
}

// Where writing to `p` lands: symbolic links followed, also one whose target does not exist
// yet (opening it would create the target).
std::filesystem::path landing(std::filesystem::path p) {
  namespace fs = std::filesystem;
  std::error_code ec;
  p = fs::absolute(p, ec);
  for (int hops = 0; hops < 40 && fs::is_symlink(p, ec); ++hops) {
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) break;
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return fs::weakly_canonical(p, ec);
}

// The same file under any name: a path, a link to it, a hard link.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return landing(a) == landing(b);
}

// A run never writes over what it reads or keeps: the settings store and everything beside it
// that bears its name (its journals, stores set aside), and the script. Checked before any
// output is opened, since opening one truncates it.
bool checkOutputPath(const char* option, const std::string& path, const std::filesystem::path& dataDir,
                     const std::optional<std::string>& script, std::string& error) {
  namespace fs = std::filesystem;
  if (path == "-") return true;
  const std::string refused = std::string(option) + " " + shown(path);
  if (script && *script != "-" && sameFile(path, *script)) {
    error = refused + " is the script this run reads; refusing to write over it";
    return false;
  }
  if (dataDir.empty()) return true;
  std::error_code ec;
  const fs::path out = landing(path);
  const fs::path dir = landing(dataDir);
  const std::string storeName(platform::SettingsStore::kFileName);
  bool clash = out.parent_path() == dir && out.filename().string().starts_with(storeName);
  for (auto it = fs::directory_iterator(dataDir, ec); !clash && !ec && it != fs::directory_iterator(); it.increment(ec))
    clash = it->path().filename().string().starts_with(storeName) && sameFile(path, it->path());
  if (clash) {
    error = refused + " is the settings store or one of its files in " + shown(dataDir.string()) +
            "; refusing to write over it";
    return false;
  }
  return true;
}

// The game-over popup's way to the session's replays.
class SessionReplays final : public RunReplays {
 public:
  explicit SessionReplays(Runner& runner) : runner_(runner) {}
  bool watchLastRun() override { return runner_.watchLastRun(); }

 private:
  Runner& runner_;
};

void traceRecordWrite(engine::Trace& trace, const platform::RecordWrite& w) {
  engine::JsonWriter* j = trace.beginEvent("record");
  if (!j) return;
  switch (w.op) {
    case platform::RecordWrite::Op::SetInt:
      j->key("key").value(w.key).key("value").value(w.intValue);
      break;
    case platform::RecordWrite::Op::SetText:
      j->key("key").value(w.key).key("value").value(w.textValue);
      break;
    case platform::RecordWrite::Op::DeleteAll:
      j->key("deleteAll").value(true);
      break;
  }
  trace.endEvent();
}

}  // namespace

Runner::Runner() = default;

Runner::~Runner() {
  finish();
  // The sounds being made on other threads read data that static destruction frees.
  game::content::waitForIngameMusic();
  game::content::waitForEffectClips();
  engine::setLogSink({});
  // They hold the app by reference and take their observers back from it: they go first.
  if (attract_) attract_->releaseApp();
  recorder_.reset();
  replay_.reset();
  // The store goes with the app, after its components: they may still write records then.
  app_.reset();
  store_ = nullptr;
}

bool Runner::loadReplay(const std::string& path, Options& options, Replay& replay, std::string& error) {
  ReplayParseResult read = readReplayFile(path);
  if (!read.ok()) {
    error = read.error;
    return false;
  }
  if (std::string other = versionMismatch(read.replay); !other.empty()) {
    error = "replay " + shown(path) + ": " + other;
    return false;
  }
  replay = std::move(read.replay);
  options.scene = replay.scene;
  options.character = replay.character;
  options.seed = replay.seed;
  options.fps = replay.fps;
  options.bot = replay.bot;
  options.offline = replay.offline;
  options.ads = replay.ads;
  options.sets = replay.sets;
  options.records = replay.records;
  if (!options.frames && !options.seconds) options.frames = replay.endFrame;
  return true;
}

bool Runner::setUp(const Options& given, std::string& error) {
  options_ = given;
  std::optional<Replay> replay;
  if (given.replay) {
    replay.emplace();
    if (!loadReplay(*given.replay, options_, *replay, error)) return false;
  }
  const Options& options = options_;
  if (!options.headless) {
    // Only a sound device reads the music's and the effects' samples: they are made on other
    // threads while the window opens, and a headless run never makes them.
    game::content::prepareIngameMusic();
    game::content::prepareEffectClips();
  }
  app_ = std::make_unique<engine::App>();
  engine::App& app = *app_;
  game::registerGame(app, versionText());
  app.addSystem(std::make_unique<platform::Localization>(platform::dataDir() / "locale"));

  frameSeconds_ = 1.0 / options.fps;
  frameLimit_ = options.frames;
  secondsLimit_ = options.seconds;
  if (!options.headless) {
    // Play mode: frames of 1/60 s, paced by the window unless --unpaced. The window comes first,
    // before anything is written or printed: without one the run ends here with one line that
    // says why and how to run without a window.
    frameSeconds_ = 1.0 / 60.0;
    WindowSettings ws;
    ws.paced = !options.unpaced;
    if (options.size) {
      ws.width = options.size->width;
      ws.height = options.size->height;
    }
    ws.fullscreen = options.fullscreen;
    ws.frameSeconds = frameSeconds_;
    ws.screenshots = options.screenshots;
    std::string whyNot;
    window_ = Window::open(ws, whyNot);
    if (window_ && !window_->attachRenderer(app, whyNot)) window_.reset();
    if (!window_) {
      error = whyNot +
              "; to run without a window: laneshift --headless (the autopilot demo: laneshift --headless --bot "
              "--seconds 30)";
      return false;
    }
    // A replay keeps the frame time it was recorded with, whatever the window's pace.
    if (replay) frameSeconds_ = 1.0 / replay->fps;
  }

  // Inputs before outputs: the scene is known, the script read, the data directory claimed and
  // every output path checked before anything is opened for writing, so a refused run leaves
  // every file as it was (a trace aimed at the script would otherwise empty it before it is
  // read, and --record would write into the store of a run that never starts).
  const std::string scene =
      options.scene ? *options.scene : (window_ ? game::defaultWindowScene() : game::defaultHeadlessScene());
  if (!app.hasScene(scene)) {
    std::string known;
    for (const std::string& n : app.sceneNames()) known += (known.empty() ? "" : ", ") + n;
    error = "unknown scene " + shown(scene) + " (known: " + known + ")";
    return false;
  }
  std::optional<ScriptParseResult> parsedScript;
  if (options.script) {
    parsedScript = parseScriptFile(*options.script);
    if (!parsedScript->ok()) {
      error = parsedScript->error;
      return false;
    }
  }
  // A replay opens no data directory: its records are the file's, kept in memory, so it books
  // nothing.
  const std::filesystem::path dataDir = replay            ? std::filesystem::path()
                                        : options.dataDir ? std::filesystem::path(*options.dataDir)
                                                          : platform::SettingsStore::defaultDataDir();
  if (!dataDir.empty() && !storeFolder_.claim(dataDir, error)) return false;
  if (options.trace && !checkOutputPath("--trace", *options.trace, dataDir, options.script, error)) return false;
  for (const ScreenshotOption& shot : options.screenshots) {
    if (!checkOutputPath("--screenshot", shot.path, dataDir, options.script, error)) return false;
  }

  if (options.trace) {
    std::string reason;
    if (!app.trace().open(*options.trace, reason)) {
      error = "cannot write trace " + shown(*options.trace) + ": " + reason;
      return false;
    }
    app.trace().setEvery(options.traceEvery);
  }
  engine::setLogSink([this](std::string_view text) {
    if (!app_) return;
    if (engine::JsonWriter* j = app_->trace().beginEvent("log")) {
      j->key("text").value(text);
      app_->trace().endEvent();
    }
  });

  seed_ = options.seed ? *options.seed : clockSeed();
  app.random().reseed(seed_);
  {
    auto seeds = std::make_unique<RunSeeds>();
    seeds->lastRunSeed = seed_;
    seeds->known = true;
    app.services().add(std::move(seeds));
  }
  engine::log(versionText() + " seed " + std::to_string(seed_));

  platform::SettingsStore opened;
  if (replay) {
    opened = platform::SettingsStore::inMemory();
  } else if (dataDir.empty()) {
    engine::log("no home folder and no XDG_DATA_HOME: records live in memory for this session");
    opened = platform::SettingsStore::inMemory();
  } else {
    opened = platform::SettingsStore::open(dataDir / platform::SettingsStore::kFileName);
  }
  // The app owns the store: it outlives every component, which may write records as it goes.
  store_ = &app.services().add(std::make_unique<platform::SettingsStore>(std::move(opened)));
  // The records the session started from: a replay's are put back before anything traces
  // writes, as the recorded session found them in its store.
  std::vector<ReplayRecord> startRecords;
  if (replay) {
    for (const ReplayRecord& r : replay->store) {
      if (r.isText) {
        store_->setText(r.key, r.textValue);
      } else {
        store_->setInt(r.key, r.intValue);
      }
    }
  } else {
    for (const platform::Record& r : store_->allRecords()) {
      startRecords.push_back({r.key, r.kind == platform::RecordKind::Text, r.intValue, r.textValue});
    }
  }
  store_->setWriteObserver([this](const platform::RecordWrite& w) {
    if (app_) traceRecordWrite(app_->trace(), w);  // not while the app is being torn down
  });
  app.addSceneChangeHook([this] { store_->checkpoint(); });
  // The size and full-screen state of the last session, unless this command line names them.
  if (window_ && !options.size && !options.fullscreen) window_->restoreGeometry(*store_);
  for (const RecordOption& r : options.records) {
    if (r.kind == RecordOption::Kind::Int) {
      store_->setInt(r.key, r.intValue);
    } else {
      store_->setText(r.key, r.textValue);
    }
  }

  // A language chosen in the settings panel wins over the environment's.
  applyLanguageRecord(app);

  std::vector<engine::FieldOverride> overrides;
  for (const SetOption& s : options.sets) overrides.push_back({s.className, s.field, s.valueText});
  if (!app.setOverrides(overrides, error)) return false;

  platform::Network::setOnline(!options.offline);
  // In a window the machine's own connectivity takes part; headless runs stay independent of it.
  if (window_) platform::Network::useSystemCheck(true);

  // Rewarded videos come from our local provider: its answer from --ads (the script's `ad`
  // changes it later), our reward clip, pictures decoded only when something draws them.
  {
    platform::RewardedVideoProvider::Settings ads;
    ads.fill = options.ads == AdsAnswer::Fill;
    if (const std::filesystem::path& data = platform::dataDir(); !data.empty())
      ads.clip = data / "clips" / "reward.webm";
    ads.convertFrames = window_ != nullptr;
    app.services().add(std::make_unique<platform::RewardedVideoProvider>(std::move(ads)));
  }

  if (parsedScript) script_ = std::make_unique<ScriptPlayer>(app, std::move(parsedScript->commands));

  if (window_) engine::log("window: " + window_->rendererName());
  std::shared_ptr<Autopilot> bot;
  if (options_.bot) {
    // A replay of the autopilot's run plays its recorded swipes; the line is the run's own.
    if (!replay) bot = std::make_shared<Autopilot>(app);
    engine::log("--bot: the autopilot steers");
  }
  if (replay) {
    replayRunStart_ = replay->runStart;
    app.input().setScreenSize(replay->screen);
    app.input().setDpi(replay->dpi);
    replay_ = std::make_unique<ReplayPlayer>(app, std::move(replay->entries));
    std::fprintf(stderr, "laneshift: replay %s: %s, seed %llu, %lld frames, the run from frame %lld (score %d)\n",
                 shown(*given.replay).c_str(), replay->game.c_str(), static_cast<unsigned long long>(replay->seed),
                 static_cast<long long>(replay->endFrame), static_cast<long long>(replay->runStart), replay->score);
  } else if (!dataDir.empty()) {
    Replay base;
    base.game = versionText();
    base.seed = seed_;
    base.scene = scene;
    base.character = options.character;
    base.fps = 1.0 / frameSeconds_;
    base.headless = window_ == nullptr;
    base.bot = options.bot;
    base.offline = options.offline;
    base.ads = options.ads;
    base.screen = app.input().screenSize();
    base.dpi = app.input().dpi();
    base.sets = options.sets;
    base.store = std::move(startRecords);
    base.records = options.records;
    recorder_ = std::make_unique<ReplayRecorder>(app, std::move(base), dataDir / "replays");
    if (script_) script_->setCommandObserver([this](const ScriptCommand& c) { recorder_->onScriptCommand(c); });
    app.services().add(std::unique_ptr<RunReplays>(std::make_unique<SessionReplays>(*this)));
  }
  if (replay_ && window_) banner_ = std::make_unique<ReplayBanner>(app);
  // Replays run it too: it follows from the session's input alone, so a session that went
  // through it plays back the same.
  attract_ = std::make_unique<AttractMode>(app, recorder_.get());
  // One input hook for all: a replay's input, the script's, then the attract mode (which sees
  // the player's presses before any autopilot makes its own), then the autopilot (which leaves
  // touch 0 alone in a frame where the script holds it; not while the attract mode steers),
  // then the recorder, which keeps what they all did.
  app.setInputHook([this, bot] {
    const auto frame = static_cast<std::int64_t>(app_->time().frameCount);
    if (replay_) replay_->onFrame(frame);
    if (script_) script_->onFrame(frame);
    attract_->onFrame();
    if (bot && !attract_->active()) bot->onFrame();
    if (recorder_) recorder_->onFrame();
  });
  if (options.character) CharacterSelection::i = *options.character;
  if (!options.screenshots.empty() && !window_) {
    engine::log(
        "--screenshot: nothing is drawn without a window (SDL_VIDEODRIVER=offscreen draws without a display); no "
        "picture is written");
  }

  // Sound: the device only with a window; headless runs never open one (the trace records what
  // the sound board plays).
  if (window_) {
    app.addSystem(std::make_unique<engine::AudioSystem>(engine::openSdlAudio()));
  } else {
    app.addSystem(std::make_unique<engine::AudioSystem>(
        std::make_unique<engine::NullAudioBackend>(engine::NullAudioBackend::Recording::Off)));
  }

  app.loadScene(scene);
  ready_ = true;
  return true;
}

bool Runner::limitReached() const {
  const engine::App& app = *app_;
  if (frameLimit_ && static_cast<std::int64_t>(app.time().frameCount) >= *frameLimit_) return true;
  return secondsLimit_ && app.time().realtimeSinceStartup + 1e-9 >= *secondsLimit_;
}

void Runner::replayControls() {
  // The player's keys steer the replay, never the run: back leaves, pause holds the picture,
  // the speed key goes 1x, 2x, 4x and round again.
  for (const engine::InputEvent& e : app_->input().takeQueued()) {
    using K = engine::InputEvent::Kind;
    bool back = false;
    bool pause = false;
    bool speed = false;
    if (e.kind == K::KeyDown) {
      const auto k = static_cast<engine::Key>(e.id);
      back = k == engine::Key::Escape || k == engine::Key::Backspace;
      pause = k == engine::Key::P || k == engine::Key::Space;
      speed = k == engine::Key::F || k == engine::Key::Right;
    } else if (e.kind == K::PadDown) {
      const auto b = static_cast<engine::GamepadButton>(e.id);
      back = b == engine::GamepadButton::B || b == engine::GamepadButton::Back;
      pause = b == engine::GamepadButton::Start;
      speed = b == engine::GamepadButton::RightShoulder;
    }
    if (back) app_->quit();
    if (pause) replayPaused_ = !replayPaused_;
    if (speed) replaySpeed_ = replaySpeed_ >= 4 ? 1 : replaySpeed_ * 2;
  }
}

bool Runner::step() {
  engine::App& app = *app_;
  if (limitReached()) return false;
  if (window_ && replay_) {
    window_->pollEvents(app);
    replayControls();
    if (app.quitRequested()) return false;
    if (!replayPaused_) {
      // The session before the run is played undrawn, many frames a step, then the run itself
      // at the chosen speed.
      const bool before = static_cast<std::int64_t>(app.time().frameCount) + 1 < replayRunStart_;
      const int frames = before ? 240 : replaySpeed_;
      for (int i = 0; i < frames && !limitReached() && !app.quitRequested(); ++i) app.runFrame(frameSeconds_);
    }
    banner_->show(replaySpeed_, replayPaused_);
    window_->endFrame(app);
    return !app.quitRequested();
  }
  // Copies that showed a replay and have ended leave no process entry behind.
  std::erase_if(watchers_, [](int pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
  if (window_) window_->pollEvents(app);
  app.runFrame(frameSeconds_);
  if (window_) window_->endFrame(app);  // screenshots, present, pacing
  if (blockFrames_ != 0 && app.time().frameCount % blockFrames_ == 0) logBlock();
  return !app.quitRequested();
}

namespace {
double threadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
}  // namespace

void Runner::logBlock() {
  const double now = threadCpuSeconds();
  std::fprintf(stderr, "block to frame %llu: %.2f us a frame (game thread CPU)\n",
               static_cast<unsigned long long>(app_->time().frameCount),
               (now - blockStartCpu_) * 1e6 / static_cast<double>(blockFrames_));
  blockStartCpu_ = now;
}

int Runner::run() {
  if (const char* block = std::getenv("LANESHIFT_BLOCK_LOG"); block && *block) {
    blockFrames_ = std::strtoull(block, nullptr, 10);
    blockStartCpu_ = threadCpuSeconds();
  }
  while (step()) {
  }
  if (!options_.headless) {
    std::printf("ran %llu frames (%.1f s of game time) in scene '%s'\n",
                static_cast<unsigned long long>(app_->time().frameCount), app_->time().time,
                app_->activeSceneName().c_str());
    if (window_) std::printf("%s\n", window_->summary().c_str());
  }
  finish();
  return outputError_.empty() ? 0 : 1;
}

void Runner::finish() {
  // A run refused in setUp prints nothing: an empty dump would pass for a store with no records.
  if (finished_ || !app_ || !ready_) return;
  finished_ = true;
  if (recorder_) recorder_->finish();
  if (window_ && store_) window_->saveGeometry(*store_);
  app_->trace().close();
  // A trace or a dump cut short by a full disk or a closed pipe is a failed run, not a short one.
  if (const int err = app_->trace().writeError(); err != 0 && outputError_.empty()) {
    outputError_ = "cannot write trace " + shown(*options_.trace) + ": " + std::strerror(err);
  }
  if (store_) store_->checkpoint();
  if (options_.dumpRecords) {
    const std::string json = dumpRecords();
    std::fwrite(json.data(), 1, json.size(), stdout);
    std::fputc('\n', stdout);
  }
  errno = 0;
  if ((std::fflush(stdout) != 0 || std::ferror(stdout) != 0) && outputError_.empty()) {
    outputError_ = std::string("cannot write standard output: ") + std::strerror(errno != 0 ? errno : EIO);
  }
}

bool Runner::watchLastRun() {
  if (!recorder_ || recorder_->lastRunFile().empty()) return false;
  // The run was saved at its game over, a moment ago: its file must be complete before it plays.
  recorder_->waitForWrites();
  const std::string file = recorder_->lastRunFile().string();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;  // the save failed (said on stderr)
  if (!window_) {
    // Not through the log: the file's name holds the time, and the trace must not.
    std::fprintf(stderr, "laneshift: watch replay: '%s' (headless: nothing is shown)\n",
                 engine::printable(file, file.size()).c_str());
    return true;
  }
  // This very program, by the kernel's name for it, with a file name the recorder made: no
  // shell and no outside text on the command line.
  const char* const argv[] = {"laneshift", "--replay", file.c_str(), nullptr};
  pid_t pid = 0;
  const int err = ::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, const_cast<char* const*>(argv), environ);
  if (err != 0) {
    std::fprintf(stderr, "laneshift: watch replay: cannot start the player: %s\n", std::strerror(err));
    return false;
  }
  watchers_.push_back(pid);
  return true;
}

std::string Runner::dumpRecords() const {
  // One object, keys in order; a key holding both slots shows both.
  engine::JsonWriter w;
  w.beginObject();
  const std::vector<platform::Record> records = store_ ? store_->allRecords() : std::vector<platform::Record>{};
  for (std::size_t i = 0; i < records.size(); ++i) {
    const platform::Record& r = records[i];
    const bool both = i + 1 < records.size() && records[i + 1].key == r.key;
    w.key(r.key);
    if (both) {
      const platform::Record& t = records[++i];
      w.beginObject().key("int").value(r.intValue).key("text").value(t.textValue).endObject();
    } else if (r.kind == platform::RecordKind::Int) {
      w.value(r.intValue);
    } else {
      w.value(r.textValue);
    }
  }
  w.endObject();
  return w.str();
}

int runMain(int argc, char** argv) {
  ParseResult parsed = parseOptions(argc, argv);
  if (!parsed.ok()) {
    std::fprintf(stderr, "laneshift: %s\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.options.help || parsed.options.version) {
    std::fputs(parsed.options.help ? helpText().c_str() : (versionText() + "\n").c_str(), stdout);
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
      std::fprintf(stderr, "laneshift: cannot write standard output: %s\n", std::strerror(errno != 0 ? errno : EIO));
      return 1;
    }
    return 0;
  }
  int status = 2;
  std::string error;
  {
    Runner runner;
    if (runner.setUp(parsed.options, error)) {
      status = runner.run();
      error = runner.outputError();
    }
  }
  // Said after the app is gone, so the reason is the last line whatever its teardown logs.
  if (!error.empty()) std::fprintf(stderr, "laneshift: %s\n", error.c_str());
  return status;
}

}  // namespace app
