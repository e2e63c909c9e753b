#pragma once
// The save-me countdown's class-wide state, read by the track: no tile is laid while it runs.
class SaveMEScript {
 public:
  static inline float timer = 0.0F;             // seconds left of the offer; 0 when none runs
  static inline bool startSavemeBool = false;   // the offer ran out, was skipped or cannot be made
  static void resetStatics() {
    timer = 0.0F;
    startSavemeBool = false;
  }
};
