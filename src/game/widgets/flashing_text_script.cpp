/*
 * A coroutine swaps the label's text, fetching the label anew after each wait; isBlinking is
 * tested once per cycle, and clearing it ends the routine.
 */
#include "game/widgets/flashing_text_script.h"

void FlashingTextScript::onStart() { startRoutine(BlinkText()); }

engine::Routine FlashingTextScript::BlinkText() {
  flashingText = gameObject().getComponent<engine::Label>();
  while (isBlinking) {
    if (engine::Label* l = flashingText.get()) l->text = blankText;
    co_await engine::WaitForSeconds{kPhaseSeconds};
    if (engine::Label* l = flashingText.get()) l->text = textToFlash;
    co_await engine::WaitForSeconds{kPhaseSeconds};
  }
}
