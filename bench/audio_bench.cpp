// Sound figures: how long the synthesised clips take to make, what the mixer costs a core
// while a run's sounds play, and how long a sound takes from the call to the mix.
//
// The mixer runs on SDL's "dummy" driver, which mixes at the device's pace and discards the
// result, so the figures are the mixer's own (a real driver adds its own thread's work).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/sdl_audio_backend.h"
#include "game/content/music.h"
#include "game/content/sounds.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_MakeEffectClips(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(game::content::makeEffectClips());
}
BENCHMARK(BM_MakeEffectClips)->Unit(benchmark::kMillisecond);

void BM_MakeIngameMusic(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(game::content::makeIngameMusic());
}
BENCHMARK(BM_MakeIngameMusic)->Unit(benchmark::kMillisecond)->Iterations(5);

// The streamed music as a mixer plays it: opening a reader (on the thread that starts the
// music), and one device buffer of 512 frames after another (on the audio thread), over the loop.
void BM_MusicStreamOpen(benchmark::State& state) {
  game::content::prepareIngameMusic();
  game::content::waitForIngameMusic();
  for (auto _ : state) benchmark::DoNotOptimize(game::content::ingameMusic().openStream());
}
BENCHMARK(BM_MusicStreamOpen)->Unit(benchmark::kMillisecond);

void BM_MusicStreamBuffer(benchmark::State& state) {
  std::unique_ptr<engine::AudioStream> stream = game::content::ingameMusic().openStream();
  std::vector<std::int16_t> buffer(2 * 512);
  const auto start = Clock::now();
  for (auto _ : state) {
    stream->read(buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  const double perBuffer = std::chrono::duration<double>(Clock::now() - start).count() /
                           static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["cpu_pct_of_core"] = 100.0 * perBuffer / (512.0 / engine::AudioClip::kSampleRate);
}
BENCHMARK(BM_MusicStreamBuffer)->Unit(benchmark::kMicrosecond);

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

std::unique_ptr<engine::SdlAudioBackend> openDummy(int bufferFrames, benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  engine::SdlAudioOptions options;
  options.bufferFrames = bufferFrames;
  std::unique_ptr<engine::SdlAudioBackend> b = engine::SdlAudioBackend::open(options, error);
  if (!b) state.SkipWithError(error.c_str());
  return b;
}

// A run's sound: the music looping and an effect every 200 ms, for four seconds. Reports the
// process's CPU time over that span as a share of one core (the main thread only sleeps).
void BM_MixerCpuDuringARun(benchmark::State& state) {
  const std::vector<engine::AudioClip>& effects = game::content::effectClips();
  const engine::AudioClip& music = game::content::ingameMusic();
  for (auto _ : state) {
    std::unique_ptr<engine::SdlAudioBackend> b = openDummy(static_cast<int>(state.range(0)), state);
    if (!b) return;
    for (const engine::AudioClip& c : effects) b->prepare(c);
    b->prepare(music);
    const auto wall0 = Clock::now();
    const double cpu0 = cpuSeconds();
    const std::uint64_t mixed0 = b->framesMixed();
    b->start(music, {0.8F, true, false, false});
    for (int i = 0; i < 20; ++i) {
      b->start(effects[static_cast<std::size_t>(i) % effects.size()], {1.0F, false, false, true});
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    const double cpu = cpuSeconds() - cpu0;
    state.SetIterationTime(wall);
    state.counters["cpu_pct_of_core"] = 100.0 * cpu / wall;
    state.counters["mixed_per_s"] = static_cast<double>(b->framesMixed() - mixed0) / wall;
    state.counters["buffer_frames"] = b->bufferFrames();
  }
}
BENCHMARK(BM_MixerCpuDuringARun)
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// From the call to the first mixed buffer that holds the sound, at random moments against
// the device's rhythm. What follows the mix (the device's queue) is one or two buffers more.
struct LatencyProbe {
  std::atomic<bool> armed{false};
  std::atomic<std::int64_t> heardAtNs{0};
  static void tap(void* user, const std::int16_t* samples, int frames) {
    auto* p = static_cast<LatencyProbe*>(user);
    if (!p->armed.load(std::memory_order_acquire)) return;
    for (int i = 0; i < 2 * frames; ++i) {
      if (samples[i] != 0) {
        const auto now = Clock::now().time_since_epoch();
        p->heardAtNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(),
                           std::memory_order_release);
        p->armed.store(false, std::memory_order_release);
        return;
      }
    }
  }
};

void BM_CallToMixLatency(benchmark::State& state) {
  const engine::AudioClip blip("blip", 1, std::vector<std::int16_t>(2000, 8000));
  for (auto _ : state) {
    std::unique_ptr<engine::SdlAudioBackend> b = openDummy(static_cast<int>(state.range(0)), state);
    if (!b) return;
    LatencyProbe probe;
    b->setMixTap(&LatencyProbe::tap, &probe);
    b->prepare(blip);
    std::vector<double> ms;
    std::uint32_t seed = 99;
    for (int trial = 0; trial < 40; ++trial) {
      seed = seed * 1664525U + 1013904223U;
      std::this_thread::sleep_for(std::chrono::microseconds(20000 + (seed >> 8U) % 15000U));
      probe.armed.store(true, std::memory_order_release);
      const auto called = Clock::now();
      b->start(blip, {1.0F, false, false, true});
      while (probe.armed.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::microseconds(100));
      const auto heard = std::chrono::nanoseconds(probe.heardAtNs.load(std::memory_order_acquire));
      ms.push_back(std::chrono::duration<double, std::milli>(heard - called.time_since_epoch()).count());
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0.0;
    for (double v : ms) sum += v;
    const double buffer = 1000.0 * b->bufferFrames() / engine::AudioClip::kSampleRate;
    state.SetIterationTime(sum / 1000.0);
    state.counters["buffer_ms"] = buffer;
    state.counters["to_mix_mean_ms"] = sum / static_cast<double>(ms.size());
    state.counters["to_mix_max_ms"] = ms.back();
    // Heard once the mixed buffer has waited its turn in a device queue of one or two buffers.
    state.counters["to_sound_mean_ms"] = sum / static_cast<double>(ms.size()) + 1.5 * buffer;
    state.counters["to_sound_max_ms"] = ms.back() + 2.0 * buffer;
    b->setMixTap(nullptr, nullptr);
  }
}
BENCHMARK(BM_CallToMixLatency)
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
