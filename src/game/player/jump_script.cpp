#include "game/player/jump_script.h"

JumpScript* JumpScript::Instance() {
  if (JumpScript* js = instance.get()) return js;
  instance = engine::App::current().findObjectOfType<JumpScript>();
  return instance.get();
}

void JumpScript::resetStatics() { instance.reset(); }
