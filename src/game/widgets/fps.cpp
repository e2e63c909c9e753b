/*
 * A looping routine reads the frame count and the real clock on both sides of a wait and passes
 * the differences to rate().
 */
#include "game/widgets/fps.h"

#include <cfenv>
#include <cmath>
#include <cstdio>

int FPS::rate(std::uint64_t frames, double seconds) {
  // Written as a negation so that NaN is turned away as well as zero and negative times.
  if (!(seconds > 0.0)) return 0;
  // nearbyint rounds in the current mode, which is to-nearest-even unless someone changed it.
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(static_cast<double>(frames) / seconds);
  std::fesetround(saved);
  // Capped before the cast, because converting a double beyond int's range is undefined. 5 frames
  // in 2 s give 2.5, which rounds to 2.
  return r > 2.0e9 ? 2000000000 : static_cast<int>(r);
}

void FPS::onEnable() { startRoutine(measure()); }

engine::Routine FPS::measure() {
  engine::App& app = engine::App::current();
  for (;;) {
    const std::uint64_t frames = app.time().frameCount;
    const double real = app.time().realtimeSinceStartup;
    co_await engine::WaitForSeconds{frequency};
    FramesPerSec = rate(app.time().frameCount - frames, app.time().realtimeSinceStartup - real);
    if (engine::Label* l = fpscounter.get()) {
      char text[24];
      std::snprintf(text, sizeof text, "%d fps", FramesPerSec);
      if (l->text != text) l->text.assign(text);  // keeps the label's buffer: no allocation
    }
  }
}
