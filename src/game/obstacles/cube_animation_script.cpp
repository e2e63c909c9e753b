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

// The landing animation is reset after this long, and both triggers cleared a step later (game
// time, in seconds, as floats: the waits of a routine took them so).
constexpr double kResetDelay = static_cast<double>(1.0F);
constexpr double kClearDelay = static_cast<double>(0.02F);
// As the routines' waits: due within this much of their time.
constexpr double kTimeEpsilon = 1e-6;

engine::Animator* animatorOf(const engine::GameObject* figure) {
  return figure ? figure->getComponent<engine::Animator>() : nullptr;
}
}  // namespace

void CubeAnimationScript::onCreate() {
  for (const auto* ref : {&obj1, &obj2, &obj3, &obj4, &obj5}) {
    if (engine::ParticleSystem* ps = dustEffectOf(ref->get())) ps->stop();
  }
}

void CubeAnimationScript::onContactEnter(const engine::Collision& c) {
  const JumpScript* js = JumpScript::Instance();
  if (js && js->isGameOver) return;
  engine::GameObject* cube = c.gameObject;
  if (!cube || !cube->compareTag("Hurdle_cube")) return;
  if (auto* movement = cube->getComponent<CubeMovement>()) movement->RotateEnemy();
  if (engine::ParticleSystem* ps = dustEffectOf(cube)) ps->play();
  if (AudioManager* audio = AudioManager::instance) audio->alien_from_Up();
  engine::GameObject* figure = game::figureOf(*cube);
  if (engine::Animator* a = animatorOf(figure)) {
    a->setTrigger("FallDown_Idle");
    if (pending_.count < Pending::kCapacity) {
      pending_.resets[pending_.count++] = {figure, engine::App::current().time().time + kResetDelay, false};
    } else {
      startRoutine(resetFallDown(figure));  // more landings at once than a tile has cubes
    }
  }
}

void CubeAnimationScript::onFrame() {
  if (pending_.count == 0) return;
  const double now = engine::App::current().time().time;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < pending_.count; ++i) {
    Reset r = pending_.resets[i];
    if (now + kTimeEpsilon >= r.wakeAt) {
      engine::Animator* a = animatorOf(r.figure.get());
      if (!r.triggered) {
        if (a) a->setTrigger("ResetFallDown");
        r.triggered = true;
        r.wakeAt = now + kClearDelay;
      } else {
        if (a) {
          a->resetTrigger("ResetFallDown");
          a->resetTrigger("FallDown_Idle");
        }
        continue;
      }
    }
    pending_.resets[kept++] = r;
  }
  pending_.count = kept;
}

engine::Routine CubeAnimationScript::resetFallDown(engine::Ref<engine::GameObject> figure) {
  co_await engine::WaitForSeconds{static_cast<float>(kResetDelay)};
  if (engine::Animator* a = animatorOf(figure.get())) a->setTrigger("ResetFallDown");
  co_await engine::WaitForSeconds{static_cast<float>(kClearDelay)};
  if (engine::Animator* a = animatorOf(figure.get())) {
    a->resetTrigger("ResetFallDown");
    a->resetTrigger("FallDown_Idle");
  }
}
