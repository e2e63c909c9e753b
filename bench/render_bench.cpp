// Frame cost of the RenderSandbox drawn by the GL backend in a real window: under Xvfb
// (xvfb-run) it goes through X11 like a desktop, without a display it draws offscreen over EGL.
// Each iteration is one whole frame, unpaced: input, the app's frame with drawing, present.
// Counters: fps, p99_ms (99th-percentile frame time), draw_calls a frame, sim_ms and draw_ms
// (CPU a frame in the app's frame apart from drawing, and in the backend), present_ms, rss_mb.
//
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench_render_bench
//
// uiDrawList: the UI's share of a frame without any GL, the RenderSandbox's screen laid out and
// built into its draw list with label pictures cached (counters: quads and batches a frame).
//
// LANESHIFT_BENCH_PICTURE=FILE.png keeps the last frame of the first run for a person to see.
//
// Memory (rss_mb is the process's peak): offscreen, presenting neither flushes nor waits, and
// with frames handed over faster than llvmpipe's threads draw them their work piles up (about a
// third of a megabyte a frame here: 580 MB after a few thousand frames). Each frame therefore
// ends with the glFinish the paced game does before its present; it is counted in present_ms.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/window.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/render/png_file.h"
#include "engine/render/render_world.h"
#include "engine/ui/ui_system.h"
#include "game/scenes/render_sandbox_scene.h"

namespace {

void sandboxFrame(benchmark::State& state) {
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
  game::scenes::registerRenderSandbox(*app);
  if (!window->attachRenderer(*app, error) ||
      !app->setOverrides({{"SandboxTrack", "tiles", std::to_string(state.range(0))}}, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  app->loadScene("RenderSandbox");
  const bool offscreen = std::string_view(SDL_GetCurrentVideoDriver()) == "offscreen";
  // Warm up: GPU copies, text pictures, particles up to their steady count.
  for (int i = 0; i < 60; ++i) {
    window->pollEvents(*app);
    app->runFrame(1.0 / 60.0);
    window->endFrame(*app);
    if (offscreen) glFinish();
  }
  const auto* world = app->system<engine::RenderWorld>();
  using Clock = std::chrono::steady_clock;
  std::vector<double> frames;
  frames.reserve(20000);
  double sim = 0.0;
  double draw = 0.0;
  double present = 0.0;
  double calls = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    window->pollEvents(*app);
    app->runFrame(1.0 / 60.0);
    const auto t1 = Clock::now();
    window->endFrame(*app);
    if (offscreen) glFinish();  // see the top
    const auto t2 = Clock::now();
    const double d = world->lastFrame().drawSeconds;
    sim += std::chrono::duration<double>(t1 - t0).count() - d;
    draw += d;
    present += std::chrono::duration<double>(t2 - t1).count();
    calls += world->lastFrame().drawCalls;
    frames.push_back(std::chrono::duration<double>(t2 - t0).count());
  }
  const char* picture = std::getenv("LANESHIFT_BENCH_PICTURE");
  if (picture && state.range(0) == 8) {
    window->pollEvents(*app);
    app->runFrame(1.0 / 60.0);
    std::vector<std::uint8_t> rgba;
    if (window->readPixels(rgba))
      engine::writePng(picture, window->drawableSize().x, window->drawableSize().y, rgba, error);
    window->endFrame(*app);
  }
  const double n = static_cast<double>(frames.size());
  std::vector<double> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  const double p99 = sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(n * 0.99))];
  double total = 0.0;
  for (double f : frames) total += f;
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["fps"] = n / total;
  state.counters["p99_ms"] = p99 * 1000.0;
  state.counters["draw_calls"] = calls / n;
  state.counters["sim_ms"] = sim / n * 1000.0;
  state.counters["draw_ms"] = draw / n * 1000.0;
  state.counters["present_ms"] = present / n * 1000.0;
  state.counters["rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.SetLabel(window->rendererName());
  app.reset();
  window.reset();
}

void uiDrawList(benchmark::State& state) {
  engine::setLogToStderr(false);
  auto app = std::make_unique<engine::App>();
  game::scenes::registerRenderSandbox(*app);
  engine::installPresentation(*app);
  app->loadScene("RenderSandbox");
  app->runFrame(1.0 / 60.0);
  engine::UiSystem* ui = app->system<engine::UiSystem>();
  double quads = 0.0;
  double batches = 0.0;
  for (int i = 0; i < 10; ++i) ui->screenDrawList();  // label pictures made and cached
  for (auto _ : state) {
    const engine::ScreenDrawList& list = ui->screenDrawList();
    benchmark::DoNotOptimize(list.vertices.data());
    quads += static_cast<double>(list.vertices.size() / 6);
    batches += static_cast<double>(list.batches.size());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["quads"] = quads / n;
  state.counters["batches"] = batches / n;
  app.reset();
}

}  // namespace

BENCHMARK(uiDrawList)->Unit(benchmark::kMicrosecond);
BENCHMARK(sandboxFrame)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
