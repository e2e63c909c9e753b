// Steady play in the real run scene, as the headless runner plays it (the runner cannot die, so
// a run goes on as long as the benchmark wants): the time of a frame and the heap allocations a
// frame after a minute of warm-up, counting malloc (Bullet's own allocations) as well as new.
// With the autopilot steering (jumps, hops, boosts, coins taken) and with nobody steering.
//
// LANESHIFT_ALLOC_TRACE=1 prints a backtrace of every allocation in the timed frames;
// LANESHIFT_WARMUP_FRAMES=N warms up for N frames instead, to tell a list still growing to its
// run's size from an allocation that comes back every few frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "alloc_counter.h"
#include "app/options.h"
#include "app/runner.h"
#include "engine/app.h"
#include "engine/log.h"

namespace {

void runFrames(benchmark::State& state, bool bot) {
  engine::setLogToStderr(false);
  char dir[] = "/tmp/laneshift-run-bench-XXXXXX";
  const std::string data = mkdtemp(dir);
  app::Options o;
  o.headless = true;
  o.bot = bot;
  o.seed = 9;
  o.dataDir = data;
  o.sets.push_back({"JumpScript", "cannotDie", "1"});
  app::Runner runner;
  std::string error;
  if (!runner.setUp(o, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  long warmUp = 3600;  // a minute: the pools have grown, every kind is out once
  if (const char* w = std::getenv("LANESHIFT_WARMUP_FRAMES")) warmUp = std::max(0L, std::strtol(w, nullptr, 10));
  for (long i = 0; i < warmUp; ++i) runner.step();
  const bool trace = std::getenv("LANESHIFT_ALLOC_TRACE") != nullptr;
  bench::traceAllocations(trace);
  const long long before = bench::allocations();
  for (auto _ : state) runner.step();
  const long long made = bench::allocations() - before;
  bench::traceAllocations(false);
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  runner.finish();
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
}

void BM_RunFrameAutopilot(benchmark::State& state) { runFrames(state, true); }
void BM_RunFrameNobodySteers(benchmark::State& state) { runFrames(state, false); }
BENCHMARK(BM_RunFrameAutopilot)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunFrameNobodySteers)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
