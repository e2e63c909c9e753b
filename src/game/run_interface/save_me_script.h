#pragma once
// On the save-me popup: counts the 5 s offer down on game time from the frame the popup is
// first switched on, shows the whole seconds left, and signals PopUPScript when the time has
// run out. The countdown stands still while the rewarded video plays.
#include "engine/app.h"

namespace engine {
class Label;
}

class SaveMEScript : public engine::ComponentOf<SaveMEScript> {
 public:
  engine::Ref<engine::Label> SaveMe;  // the countdown label

  // Seconds left of the offer; 0 when no countdown runs. The track lays no tile while it is not 0.
  static inline float timer = 0.0F;
  // The offer ran out, was skipped or cannot be made: a short-lived signal that closes it.
  static inline bool startSavemeBool = false;
  ENGINE_CLASS_WIDE(SaveMEScript, timer, startSavemeBool);

  static constexpr float kOfferSeconds = 5.0F;

  void onStart() override;
  void onFrame() override;

 private:
  double startTime = 0.0;  // game time at the start of the countdown
  float EndTime = 0.0F;
};
