/*
 * Derives the seconds left from a start stamp and raises the expiry signal through statics that
 * PopUPScript and others read; onStart must run first, as it sets the stamp and clears both
 * statics.
 */
#include "game/run_interface/save_me_script.h"

#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/ui/graphic.h"
#include "game/run_interface/pop_up_script.h"
#include "game/services/orvik_memory_handler.h"

void SaveMEScript::onStart() {
  startSavemeBool = false;
  EndTime = kOfferSeconds;
  if (engine::Label* label = SaveMe.get()) label->text = " 5";
  startTime = engine::App::current().time().time;
  timer = 0.0F;
}

void SaveMEScript::onFrame() {
  if (PopUPScript::rewardBool) return;  // the video plays: the offer waits
  timer = EndTime - static_cast<float>(engine::App::current().time().time - startTime);
  if (timer <= 0.0F && !startSavemeBool) {
    timer = 0.0F;
    startSavemeBool = true;
    // The stored count stops at 3: a 2 becomes 3, and 3 fails the test.
    const int counter = OrvikMemoryHandler::GetGameOverCounter();
    if (counter <= 2) {
      OrvikMemoryHandler::SetGameOverCounter(counter + 1);
      engine::log("======  time Over     " + std::to_string(counter + 1));
    }
  } else {
    // Ends the signal one frame after it was raised.
    startSavemeBool = false;
    // Whole seconds, halves away from zero.
    if (engine::Label* label = SaveMe.get()) label->text = std::to_string(std::lround(std::fmod(timer, 60.0F)));
  }
}
