#include "game/run_interface/high_score_script.h"

#include "engine/render/particle_system.h"
#include "engine/ui/animator.h"
#include "game/player/jump_script.h"
#include "game/run_interface/pop_up_script.h"
#include "game/run_interface/save_me_script.h"
#include "game/run_interface/score_script.h"
#include "game/services/orvik_memory_handler.h"

namespace {
engine::Animator* imageAnimator() {
  engine::GameObject* image = engine::App::current().find(HighScoreScript::kImageName);
  return image ? image->getComponent<engine::Animator>() : nullptr;
}
}  // namespace

void HighScoreScript::onCreate() {
  if (engine::Animator* a = imageAnimator()) a->resetTrigger("Idle");
  ps = gameObject().getComponent<engine::ParticleSystem>();
  if (engine::ParticleSystem* p = ps.get()) p->stop();
  playParticleInt = 0;
  bestBefore_ = OrvikMemoryHandler::GetHighScore();
}

void HighScoreScript::onFrame() {
  if (playParticleInt != 0) return;
  const JumpScript* js = JumpScript::Instance();
  if (!js) return;
  if (!js->isGameOver) {
    bestBefore_ = OrvikMemoryHandler::GetHighScore();
    return;
  }
  if (SaveMEScript::startSavemeBool || PopUPScript::showSaveMeBool || PopUPScript::popUptime <= 0.8F) return;
  if (OrvikMemoryHandler::getGameLaunched() != "YES") return;
  // The final score is score - 1, the last value the run screen showed.
  const int finalScore = ScoreScript::score - 1;
  if (finalScore <= bestBefore_) return;
  // Found only once everything else holds: the image sits on the game-over popup, which is up
  // by now (or will be on the next frame, when this is tried again).
  engine::Animator* a = imageAnimator();
  if (!a) return;
  a->setTrigger("Show");
  if (engine::ParticleSystem* p = ps.get()) p->play();
  playParticleInt = 1;
  if (engine::JsonWriter* w = engine::App::current().trace().beginEvent("newbest")) {
    w->key("score").value(finalScore).key("before").value(bestBefore_);
    engine::App::current().trace().endEvent();
  }
}

void HighScoreScript::PlayHighScoreAnimation(std::string_view /*str*/) {
  if (engine::Animator* a = imageAnimator()) a->resetTrigger("Show");
}
