// Showing a rewarded video must not stall a frame: the worst whole frames (simulate, draw,
// present) around the show and the close of our reward clip on the roster, in a 1280x720
// window (offscreen over EGL when there is no display), beside the median while it plays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/window.h"
#include "engine/app.h"
#include "engine/log.h"
#include "game/game.h"
#include "platform/data_dir.h"
#include "platform/rewarded_video_provider.h"
#include "platform/settings_store.h"

namespace {

void rewardedVideoShowAndClose(benchmark::State& state) {
  engine::setLogToStderr(false);
  const char* display = std::getenv("DISPLAY");
  if ((!display || !*display) && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  app::WindowSettings ws;
  ws.paced = false;
  std::string error;
  std::unique_ptr<app::Window> window = app::Window::open(ws, error);
  if (!window) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  auto app = std::make_unique<engine::App>();
  app->services().add(std::make_unique<platform::SettingsStore>(platform::SettingsStore::inMemory()));
  game::registerGame(*app);
  platform::RewardedVideoProvider::Settings ads;
  ads.clip = platform::dataDir() / "clips" / "reward.webm";
  ads.convertFrames = true;
  auto& provider = app->services().add(std::make_unique<platform::RewardedVideoProvider>(std::move(ads)));
  if (!window->attachRenderer(*app, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  app->loadScene("PlayerSelection");
  using Clock = std::chrono::steady_clock;
  const auto frame = [&] {
    const auto t0 = Clock::now();
    window->pollEvents(*app);
    app->runFrame(1.0 / 60.0);
    window->endFrame(*app);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  for (int i = 0; i < 60; ++i) frame();  // warm up: text pictures, the first video loaded

  constexpr int kAround = 6;     // frames measured from the click on
  constexpr int kPlaying = 120;  // frames of the clip in between
  double startWorst = 0.0, endWorst = 0.0;
  std::vector<double> playing;
  for (auto _ : state) {
    while (!provider.showing()) {
      for (int i = 0; i < 40; ++i) frame();  // the next video's load
      app->click("FreeCoinsButton");
      startWorst = std::max(startWorst, frame());
    }
    for (int i = 1; i < kAround; ++i) startWorst = std::max(startWorst, frame());
    for (int i = 0; i < kPlaying; ++i) playing.push_back(frame());
    provider.close();
    for (int i = 0; i < kAround; ++i) endWorst = std::max(endWorst, frame());
  }
  std::sort(playing.begin(), playing.end());
  state.counters["start_worst_ms"] = startWorst;
  state.counters["end_worst_ms"] = endWorst;
  state.counters["playing_median_ms"] = playing.empty() ? 0.0 : playing[playing.size() / 2];
  state.counters["playing_worst_ms"] = playing.empty() ? 0.0 : playing.back();
  state.SetLabel(window->rendererName());
  app.reset();
  window.reset();
}

}  // namespace

BENCHMARK(rewardedVideoShowAndClose)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
