// The intro clip's cost a frame: decoding one 1280x720 VP8 frame and converting it to RGBA
// (what a window uploads), and decoding alone (what a headless run pays to keep the clock).
// One decoding thread, as the game runs it.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/data_dir.h"
#include "platform/video_clip.h"

namespace {

void run(benchmark::State& state, bool convert) {
  platform::VideoClip clip = platform::VideoClip::open(platform::dataDir() / "clips" / "intro.webm");
  if (!clip.isValid()) {
    state.SkipWithError("no intro clip in the data folder");
    return;
  }
  clip.setConvert(convert);
  const double step = 1.0 / clip.frameRate();
  double t = 0.0;
  for (auto _ : state) {
    const platform::VideoFrame* f = clip.frameAt(t);
    benchmark::DoNotOptimize(f);
    t += step;
    if (clip.endedAt(t)) {
      // Rewinding is not a frame's work: it is kept out of the timing.
      state.PauseTiming();
      clip.rewind();
      t = 0.0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::to_string(clip.width()) + "x" + std::to_string(clip.height()));
}

void BM_IntroFrameDecodeAndConvert(benchmark::State& state) { run(state, true); }
void BM_IntroFrameDecodeOnly(benchmark::State& state) { run(state, false); }

BENCHMARK(BM_IntroFrameDecodeAndConvert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntroFrameDecodeOnly)->Unit(benchmark::kMillisecond);

}  // namespace
