#pragma once
// Chooses the phrase of a localized label for the device the player last pressed something
// on, so a hint says "tap" to a touch screen, "click" to a mouse and names the keys or the
// controller's buttons otherwise. Before any press it speaks to the mouse, the desktop's usual
// first device.
#include <string>

#include "engine/app.h"
#include "engine/input/input.h"

class LocalizedLabel;

class InputVerbPhrase : public engine::ComponentOf<InputVerbPhrase> {
 public:
  struct Phrases {
    std::string touch, mouse, keyboard, gamepad;
    bool operator==(const Phrases&) const = default;
  };
  Phrases phrases;
  engine::Ref<LocalizedLabel> label;  // the label on this object, when none is set

  const std::string& phraseFor(engine::InputDevice device) const;

  void onStart() override;
  void onFrame() override;
};
