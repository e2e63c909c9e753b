#pragma once
// The run's popups: pause, game over and the save-me offer.
class PopUPScript {
 public:
  static inline bool showSaveMeBool = false;  // the save-me offer of this run is still available
  static inline float popUptime = 0.0F;       // game time since the run ended
};
