// Latency of one record write on a file store, as the game makes it (one upsert, write-through).
// A frame has about 16 ms; the figures that matter are the median and the slowest write.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/log.h"
#include "platform/settings_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class ScratchStore {
 public:
  ScratchStore() {
    char pattern[] = "/tmp/laneshift-bench-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) dir_ = pattern;
    store = platform::SettingsStore::open(dir_ / "settings.sqlite3");
  }
  ~ScratchStore() {
    store = platform::SettingsStore();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  ScratchStore(const ScratchStore&) = delete;
  ScratchStore& operator=(const ScratchStore&) = delete;
  platform::SettingsStore store;

 private:
  fs::path dir_;
};

// The game's keys, so the table has the size it has in play.
const char* const kKeys[] = {
    "Orvik_TotalCoins", "Orvik_HighScore", "Orvik_Counter", "RightArrowTut", "LeftArrowTut", "DownArrowTut", "NO",
    "Orvik_soundMuted"};
constexpr int kKeyCount = static_cast<int>(sizeof kKeys / sizeof kKeys[0]);

double percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  const auto k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

void report(benchmark::State& state, std::vector<double>& micros) {
  state.counters["median_us"] = percentile(micros, 0.5);
  state.counters["p99_us"] = percentile(micros, 0.99);
  state.counters["max_us"] = *std::max_element(micros.begin(), micros.end());
}

// One setInt per iteration; the app checkpoints between scenes, here every `range(0)`
// writes outside the timed part (0: never, so only the store's own safety net folds the log).
void BM_SetIntUpsert(benchmark::State& state) {
  engine::setLogToStderr(false);
  ScratchStore scratch;
  const int checkpointEvery = static_cast<int>(state.range(0));
  std::vector<double> micros;
  micros.reserve(1 << 20);
  int i = 0;
  for (auto _ : state) {
    if (checkpointEvery > 0 && i > 0 && i % checkpointEvery == 0) scratch.store.checkpoint();
    const auto start = Clock::now();
    scratch.store.setInt(kKeys[i % kKeyCount], i);
    const auto end = Clock::now();
    const double us = std::chrono::duration<double, std::micro>(end - start).count();
    state.SetIterationTime(us / 1e6);
    micros.push_back(us);
    ++i;
  }
  report(state, micros);
  engine::setLogToStderr(true);
}
BENCHMARK(BM_SetIntUpsert)->Arg(500)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A fixed run of 20,000 writes, each timed: the slowest one is the frame-stall risk.
void BM_SetIntLatency20k(benchmark::State& state) {
  engine::setLogToStderr(false);
  const int checkpointEvery = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ScratchStore scratch;
    std::vector<double> micros;
    micros.reserve(20000);
    for (int i = 0; i < 20000; ++i) {
      if (checkpointEvery > 0 && i > 0 && i % checkpointEvery == 0) scratch.store.checkpoint();
      const auto start = Clock::now();
      scratch.store.setInt(kKeys[i % kKeyCount], i);
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    report(state, micros);
  }
  engine::setLogToStderr(true);
}
BENCHMARK(BM_SetIntLatency20k)->Arg(500)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SetText(benchmark::State& state) {
  ScratchStore scratch;
  int i = 0;
  for (auto _ : state) {
    if (++i % 500 == 0) {
      state.PauseTiming();
      scratch.store.checkpoint();
      state.ResumeTiming();
    }
    scratch.store.setText(kKeys[i % kKeyCount], (i & 1) != 0 ? "Muted" : "UnMuted");
  }
}
BENCHMARK(BM_SetText)->Unit(benchmark::kMicrosecond);

void BM_GetInt(benchmark::State& state) {
  ScratchStore scratch;
  for (int k = 0; k < kKeyCount; ++k) scratch.store.setInt(kKeys[k], k);
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(scratch.store.getInt(kKeys[i++ % kKeyCount]));
}
BENCHMARK(BM_GetInt);

// What a checkpoint at a scene change costs after a run's worth of writes.
void BM_CheckpointAfterWrites(benchmark::State& state) {
  ScratchStore scratch;
  const int writes = static_cast<int>(state.range(0));
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int w = 0; w < writes; ++w, ++i) scratch.store.setInt(kKeys[i % kKeyCount], i);
    state.ResumeTiming();
    scratch.store.checkpoint();
  }
}
BENCHMARK(BM_CheckpointAfterWrites)->Arg(10)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
