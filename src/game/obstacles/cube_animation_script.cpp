/*
 * Handles a cube's landing in one pass: the cube turns, its dust plays, the sound starts and its
 * figure gets the "FallDown_Idle" trigger. The delayed reset runs as a routine for that figure, so
 * several cubes can land within the same second without sharing state.
 */
#include "game/obstacles/cube_animation_script.h"

#include "engine/render/particle_system.h"
#include "engine/ui/animator.h"
#include "game/obstacles/cube_movement.h"
#include "game/player/jump_script.h"
#include "game/services/audio_manager.h"
#include "game/track/tile_anatomy.h"

namespace {

engine::ParticleSystem* dustEffectOf(const engine::GameObject* cube) {
  const engine::GameObject* dust = cube ? game::dustOf(*cube) : nullptr;
  return dust ? dust->getComponent<engine::ParticleSystem>() : nullptr;
}

engine::Animator* animatorOf(const engine::GameObject* figure) {
  return figure ? figure->getComponent<engine::Animator>() : nullptr;
}
}  // namespace

void CubeAnimationScript::onCreate() {
  // Keeps the dust still until a landing plays it; unset references and cubes without dust are
  // skipped.
  for (const auto* ref : {&obj1, &obj2, &obj3, &obj4, &obj5}) {
    if (engine::ParticleSystem* ps = dustEffectOf(ref->get())) ps->stop();
  }
}

void CubeAnimationScript::onContactEnter(const engine::Collision& c) {
  const JumpScript* js = JumpScript::Instance();
  // After a game over, landings have no effect; with no JumpScript present they still do.
  if (js && js->isGameOver) return;
  engine::GameObject* cube = c.gameObject;
  if (!cube || !cube->compareTag("Hurdle_cube")) return;
  if (auto* movement = cube->getComponent<CubeMovement>()) movement->RotateEnemy();
  if (engine::ParticleSystem* ps = dustEffectOf(cube)) ps->play();
  if (AudioManager* audio = AudioManager::instance) audio->alien_from_Up();
  engine::GameObject* figure = game::figureOf(*cube);
  if (engine::Animator* a = animatorOf(figure)) {
    a->setTrigger("FallDown_Idle");
    startRoutine(resetFallDown(figure));
  }
}

// The figure is held as a Ref and looked up again after each wait, since it may be gone by then.
// The short second wait gives the animator time to take "ResetFallDown" before both triggers are
// cleared, so neither lingers to fire later.
engine::Routine CubeAnimationScript::resetFallDown(engine::Ref<engine::GameObject> figure) {
  co_await engine::WaitForSeconds{1.0F};
  if (engine::Animator* a = animatorOf(figure.get())) a->setTrigger("ResetFallDown");
  co_await engine::WaitForSeconds{0.02F};
  if (engine::Animator* a = animatorOf(figure.get())) {
    a->resetTrigger("ResetFallDown");
    a->resetTrigger("FallDown_Idle");
  }
}
