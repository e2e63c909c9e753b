#pragma once
// Blinks a picture or a text: from its first frame the element is shown or hidden as
// `defaultState` says, then toggled first after `startDelay` seconds and every `interval`
// seconds after that, on game time (a paused game freezes it). Without an element it does
// nothing.
#include "engine/app.h"
#include "engine/ui/graphic.h"

class Blink : public engine::ComponentOf<Blink> {
 public:
  static constexpr const char* kToggleName = "ToggleState";

  engine::Ref<engine::Graphic> imageToToggle;
  float interval = 1.0F;
  float startDelay = 0.5F;
  bool defaultState = true;
  bool isBlinking = false;  // the blinking has been started

  void onStart() override;
  // Starts the blinking once; later calls change nothing.
  void StartBlink();
  // Shows the element if it is hidden, hides it if it is shown.
  void ToggleState();
};
