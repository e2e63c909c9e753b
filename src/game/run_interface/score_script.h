#pragma once
// The run's score and coin labels and the booking of a finished run.
class ScoreScript {
 public:
  // 1 once the current game over has been booked into the labels and the coin balance.
  static inline int updateScoreInt = 0;
};
