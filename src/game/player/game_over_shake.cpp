/*
 * Watches the runner's game-over flag every frame; callOnce is set even when no shaker is found,
 * ending further attempts.
 */
#include "game/player/game_over_shake.h"

#include "game/player/jump_script.h"

void tst0::onStart() {
  if (!randomShaker) randomShaker = gameObject().getComponent<engine::CameraShake>();
  callOnce = false;
}

void tst0::onFrame() {
  const JumpScript* js = JumpScript::Instance();
  if (!js || !js->isGameOver || callOnce) return;
  if (engine::CameraShake* shaker = randomShaker.get()) shaker->shake();
  callOnce = true;
}
