#include "game/run_interface/score_script.h"

#include <string>

#include "engine/ui/graphic.h"
#include "game/menus/ui_manager.h"
#include "game/player/jump_script.h"
#include "game/run_interface/pop_up_script.h"
#include "game/run_interface/save_me_script.h"
#include "game/services/orvik_memory_handler.h"

namespace {
void show(const engine::Ref<engine::Label>& ref, int value) {
  if (engine::Label* label = ref.get()) label->text = std::to_string(value);
}
}  // namespace

void ScoreScript::onCreate() {
  score = 0;
  updateScoreInt = 0;
}

void ScoreScript::onAfterFrame() {
  const UIManager* ui = UIManager::instance;
  if (ui && (ui->isGamePause || ui->isGameOver)) return;
  const JumpScript* js = JumpScript::Instance();
  if (!js || js->isGameOver) return;
  score += (js->wingPowerBool || js->doubleTapBool) ? 5 : 1;
}

void ScoreScript::onFrame() {
  const JumpScript* js = JumpScript::Instance();
  if (!js) return;
  if (!js->isGameOver) {
    // Only changed numbers are written: the labels are re-drawn from their text.
    if (js->coin != shownCoin_) {
      shownCoin_ = js->coin;
      show(Coin, shownCoin_);
    }
    if (score != shownScore_) {
      shownScore_ = score;
      show(Score, shownScore_);
    }
    return;
  }
  // The game over is found in the physics step, after the last frame's point was added: the
  // final score is score - 1, the last value the run screen showed.
  const int finalScore = score - 1;
  // A score above the record makes the final score the record. It is checked on every frame of
  // the game over, so a record that already holds that value is not written again.
  if (OrvikMemoryHandler::GetHighScore() < finalScore) OrvikMemoryHandler::SetHighScore(finalScore);
  if (SaveMEScript::startSavemeBool || PopUPScript::showSaveMeBool || updateScoreInt == 1) return;
  OrvikMemoryHandler::AddTotalCoins(js->coin);
  show(GameOverCurrentScore, finalScore);
  show(GameOverTotalCoin, js->coin);
  show(GameOverHighScore, OrvikMemoryHandler::GetHighScore());
  updateScoreInt = 1;
}
