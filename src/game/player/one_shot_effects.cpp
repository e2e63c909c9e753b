#include "game/player/one_shot_effects.h"

#include "engine/render/particle_system.h"

namespace {
// No particle system counts as finished: there is nothing left to show.
bool finished(const engine::GameObject& o) {
  const auto* ps = o.getComponent<engine::ParticleSystem>();
  return !ps || !ps->isPlaying();
}
}  // namespace

void ParticleScript::onFrame() {
  if (finished(gameObject())) engine::App::current().destroy(gameObject());
}

void ParticleScript1::onFrame() {
  if (!finished(gameObject())) return;
  // Without a parent there is no effect to remove around it: the step is left undone.
  if (engine::GameObject* parent = gameObject().parent()) engine::App::current().destroy(*parent);
}
