#pragma once
// A text that flashes: from its first frame it shows `blankText` for 0.5 s, then `textToFlash`
// for 0.5 s, over and over while `isBlinking` holds. The waits run on game time, so a paused
// game (time scale 0) freezes it in its current phase.
#include <string>

#include "engine/app.h"
#include "engine/ui/graphic.h"

class FlashingTextScript : public engine::ComponentOf<FlashingTextScript> {
 public:
  static constexpr float kPhaseSeconds = 0.5F;

  engine::Ref<engine::Label> flashingText;  // the object's own label, taken at the first frame
  std::string textToFlash = "I AM FLASHING";
  std::string blankText;
  bool isBlinking = true;

  void onStart() override;
  // The flashing routine; the widget starts it itself.
  engine::Routine BlinkText();
};
