/*
 * onStart sets the first state and hands ToggleState to a named repeating timer; isBlinking keeps
 * another StartBlink call from starting a second one.
 */
#include "game/widgets/blink.h"

void Blink::onStart() {
  if (engine::Graphic* g = imageToToggle.get()) g->setEnabled(defaultState);
  StartBlink();
}

void Blink::StartBlink() {
  if (isBlinking || !imageToToggle) return;
  isBlinking = true;
  invokeRepeating(kToggleName, startDelay, interval, [this] { ToggleState(); });
}

void Blink::ToggleState() {
  if (engine::Graphic* g = imageToToggle.get()) g->setEnabled(!g->enabled());
}
