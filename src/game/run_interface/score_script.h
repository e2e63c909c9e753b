#pragma once
// The run's score and coin labels, and the booking of a finished run: the final score, the
// run's coins and the high score go into the game-over popup, the coin balance and the high
// score into the records. The score counts rendered frames (5 a frame during a power mode),
// added after each frame's updates.
#include "engine/app.h"

namespace engine {
class Label;
}

class ScoreScript : public engine::ComponentOf<ScoreScript> {
 public:
  engine::Ref<engine::Label> Coin;                  // run screen: coins of this run
  engine::Ref<engine::Label> Score;                 // run screen: the score
  engine::Ref<engine::Label> GameOverTotalCoin;     // game-over popup: coins of this run
  engine::Ref<engine::Label> GameOverCurrentScore;  // game-over popup: the final score
  engine::Ref<engine::Label> GameOverHighScore;     // game-over popup: the high score

  // The run's score in points.
  static inline int score = 0;
  // 1 once the current game over has been booked into the labels and the coin balance.
  static inline int updateScoreInt = 0;
  ENGINE_CLASS_WIDE(ScoreScript, score, updateScoreInt);

  void onCreate() override;
  void onFrame() override;
  void onAfterFrame() override;

 private:
  int shownCoin_ = -1;
  int shownScore_ = -1;
};
