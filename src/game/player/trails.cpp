#include "game/player/trails.h"

#include "game/menus/character_selection.h"
#include "game/player/jump_script.h"

template <class Self>
void CharacterTrail<Self>::onFrame() {
  engine::ParticleSystem* ps = particles();
  if (!ps) return;
  if (!Self::shownFor(CharacterSelection::i)) {
    Self::hide(*ps);
    return;
  }
  if (!ps->isPlaying()) ps->play();
  const JumpScript* js = JumpScript::Instance();
  if (!js || !(js->doubleTapBool || js->wingPowerBool)) return;
  // The flare starts once per power; the flag is cleared again when the next power starts.
  if (!Self::partStartLifeBool) {
    ps->startLifetime = Self::kFlare.flareLifetime;
    Self::partStartLifeBool = true;
  }
  const float lifetime = ps->startLifetime.constant();
  if (lifetime > Self::kFlare.baseLifetime) ps->startLifetime = lifetime - Self::kFlare.shrinkPerFrame;
}

template class CharacterTrail<PlayerFireParticleScript>;
template class CharacterTrail<PlayerFireParticleScript2>;
template class CharacterTrail<otherPlayerParticleScript>;

void PlayerFireParticleScript::placeForCharacter(engine::GameObject& o) {
  // Only character 1 streams fire; for the others the trail's object stays off for the run.
  o.setActive(CharacterSelection::i == 0);
}

engine::ParticleSystem* shownTrail(engine::App& app) {
  if (PlayerFireParticleScript::shownFor(CharacterSelection::i)) {
    if (auto* t = app.findObjectOfType<PlayerFireParticleScript>()) return t->particles();
  } else if (auto* t = app.findObjectOfType<otherPlayerParticleScript>()) {
    return t->particles();
  }
  return nullptr;
}
