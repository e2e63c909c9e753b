#include "app/runner.h"

#include "app/autopilot.h"
#include "app/window.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "engine/audio/audio_system.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/audio/sdl_audio_backend.h"
#include "engine/json_writer.h"
#include "engine/log.h"
#include "game/content/music.h"
#include "game/game.h"
#include "game/menus/character_selection.h"
#include "game/menus/phrases.h"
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

// The folder must exist (we make it) and be a writable directory.
bool prepareDataDir(const std::filesystem::path& dir, std::string& error) {
  std::error_code ec;
  if (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec)) {
    error = "unusable data directory '" + dir.string() + "': not a directory";
    return false;
  }
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = "unusable data directory '" + dir.string() + "': " + ec.message();
    return false;
  }
  return true;
}

void traceRecordWrite(engine::Trace& trace, const platform::RecordWrite& w) {
  engine::JsonWriter* j = trace.beginEvent("record");
  if (!j) return;
  switch (w.op) {
    case platform::RecordWrite::Op::SetInt: j->key("key").value(w.key).key("value").value(w.intValue); break;
    case platform::RecordWrite::Op::SetText: j->key("key").value(w.key).key("value").value(w.textValue); break;
    case platform::RecordWrite::Op::DeleteAll: j->key("deleteAll").value(true); break;
  }
  trace.endEvent();
}

}  // namespace

Runner::Runner() = default;

Runner::~Runner() {
  finish();
  engine::setLogSink({});
  // The store goes with the app, after its components: they may still write records then.
  app_.reset();
  store_ = nullptr;
}

bool Runner::setUp(const Options& options, std::string& error) {
  options_ = options;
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
      error = whyNot + "; to run without a window: laneshift --headless (the autopilot demo: laneshift --headless --bot --seconds 30)";
      return false;
    }
  }

  if (options.trace) {
    if (!app.trace().open(*options.trace, error)) return false;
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
  engine::log(versionText() + " seed " + std::to_string(seed_));

  const std::filesystem::path dataDir = options.dataDir ? std::filesystem::path(*options.dataDir) : platform::SettingsStore::defaultDataDir();
  platform::SettingsStore opened;
  if (dataDir.empty()) {
    engine::log("no home folder and no XDG_DATA_HOME: records live in memory for this session");
    opened = platform::SettingsStore::inMemory();
  } else {
    if (!prepareDataDir(dataDir, error)) return false;
    opened = platform::SettingsStore::open(dataDir / platform::SettingsStore::kFileName);
  }
  // The app owns the store: it outlives every component, which may write records as it goes.
  store_ = &app.services().add(std::make_unique<platform::SettingsStore>(std::move(opened)));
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
    if (const std::filesystem::path& data = platform::dataDir(); !data.empty()) ads.clip = data / "clips" / "reward.webm";
    ads.convertFrames = window_ != nullptr;
    app.services().add(std::make_unique<platform::RewardedVideoProvider>(std::move(ads)));
  }

  if (options.script) {
    ScriptParseResult parsed = parseScriptFile(*options.script);
    if (!parsed.ok()) {
      error = parsed.error;
      return false;
    }
    script_ = std::make_unique<ScriptPlayer>(app, std::move(parsed.commands));
    app.setInputHook([this] { script_->onFrame(static_cast<std::int64_t>(app_->time().frameCount)); });
  }

  if (window_) engine::log("window: " + window_->rendererName());
  if (options_.bot) {
    // One input hook for both: the script's input first, then the autopilot, which leaves touch 0
    // alone in a frame where the script holds it.
    auto bot = std::make_shared<Autopilot>(app);
    app.setInputHook([this, bot] {
      if (script_) script_->onFrame(static_cast<std::int64_t>(app_->time().frameCount));
      bot->onFrame();
    });
    engine::log("--bot: the autopilot steers");
  }
  if (options.character) CharacterSelection::i = *options.character;
  if (!options.screenshots.empty() && !window_) {
    engine::log("--screenshot: nothing is drawn without a window (SDL_VIDEODRIVER=offscreen draws without a display); no picture is written");
  }

  // Sound: the device only with a window; headless runs never open one (the trace records what
  // the sound board plays).
  game::content::prepareIngameMusic();
  if (window_) {
    app.addSystem(std::make_unique<engine::AudioSystem>(engine::openSdlAudio()));
  } else {
    app.addSystem(std::make_unique<engine::AudioSystem>(
        std::make_unique<engine::NullAudioBackend>(engine::NullAudioBackend::Recording::Off)));
  }

  const std::string scene = options.scene ? *options.scene
                                          : (window_ ? game::defaultWindowScene() : game::defaultHeadlessScene());
  if (!app.hasScene(scene)) {
    std::string known;
    for (const std::string& n : app.sceneNames()) known += (known.empty() ? "" : ", ") + n;
    error = "unknown scene '" + scene + "' (known: " + known + ")";
    return false;
  }
  app.loadScene(scene);
  return true;
}

bool Runner::step() {
  engine::App& app = *app_;
  if (frameLimit_ && static_cast<std::int64_t>(app.time().frameCount) >= *frameLimit_) return false;
  if (secondsLimit_ && app.time().realtimeSinceStartup + 1e-9 >= *secondsLimit_) return false;
  if (window_) window_->pollEvents(app);
  app.runFrame(frameSeconds_);
  if (window_) window_->endFrame(app);  // screenshots, present, pacing
  return !app.quitRequested();
}

int Runner::run() {
  while (step()) {
  }
  if (!options_.headless) {
    std::printf("ran %llu frames (%.1f s of game time) in scene '%s'\n",
                static_cast<unsigned long long>(app_->time().frameCount), app_->time().time, app_->activeSceneName().c_str());
    if (window_) std::printf("%s\n", window_->summary().c_str());
  }
  finish();
  return 0;
}

void Runner::finish() {
  if (finished_ || !app_) return;
  finished_ = true;
  game::content::waitForIngameMusic();
  if (window_ && store_) window_->saveGeometry(*store_);
  app_->trace().close();
  if (store_) store_->checkpoint();
  if (options_.dumpRecords) {
    const std::string json = dumpRecords();
    std::fwrite(json.data(), 1, json.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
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
  if (parsed.options.help) {
    std::fputs(helpText().c_str(), stdout);
    return 0;
  }
  if (parsed.options.version) {
    std::puts(versionText().c_str());
    return 0;
  }
  Runner runner;
  std::string error;
  if (!runner.setUp(parsed.options, error)) {
    std::fprintf(stderr, "laneshift: %s\n", error.c_str());
    return 2;
  }
  return runner.run();
}

}  // namespace app
