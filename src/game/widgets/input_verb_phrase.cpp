/*
 * Compares the label's phrase each frame with the one for the device used last, so the wording
 * follows a change of device during play.
 */
#include "game/widgets/input_verb_phrase.h"

#include "engine/input/input.h"
#include "game/menus/localization_script.h"

const std::string& InputVerbPhrase::phraseFor(engine::InputDevice device) const {
  switch (device) {
    case engine::InputDevice::Touch:
      return phrases.touch;
    case engine::InputDevice::Keyboard:
      return phrases.keyboard;
    case engine::InputDevice::Gamepad:
      return phrases.gamepad;
    case engine::InputDevice::None:
    case engine::InputDevice::Mouse:
      break;
  }
  // Before any input the mouse wording is used.
  return phrases.mouse;
}

void InputVerbPhrase::onStart() {
  // A label assigned beforehand is kept.
  if (!label) label = gameObject().getComponent<LocalizedLabel>();
}

void InputVerbPhrase::onFrame() {
  LocalizedLabel* l = label.get();
  if (!l) return;
  const std::string& wanted = phraseFor(engine::App::current().input().lastDevice());
  // Assigns only on a difference, sparing a string copy every frame.
  if (l->phrase != wanted) l->phrase = wanted;
}
