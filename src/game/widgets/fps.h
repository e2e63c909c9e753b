#pragma once
// A frame-rate counter: every `frequency` seconds of game time it divides the frames rendered
// meanwhile by the real time that passed, rounds to the nearest whole number (halves to the
// even neighbour) and shows it as "N fps". Being on game time, it stands still in a pause, and
// the first figure after one counts the frames of the whole paused span.
#include "engine/app.h"
#include "engine/ui/graphic.h"

class FPS : public engine::ComponentOf<FPS> {
 public:
  float frequency = 0.5F;
  engine::Ref<engine::Label> fpscounter;
  int FramesPerSec = 0;  // the last measured rate; read by anyone, written only here

  // Frames over seconds, rounded half to even; 0 when no time passed.
  static int rate(std::uint64_t frames, double seconds);

  // Measuring starts each time the counter is switched on, so a counter that was hidden does
  // not show a figure from before.
  void onEnable() override;

 private:
  engine::Routine measure();
};
