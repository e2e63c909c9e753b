#pragma once
// One-shot effects that remove themselves once their particles are done: ParticleScript its own
// object, ParticleScript1 its parent (an effect made of several parts, with the script on the
// part that lasts longest). An effect whose particles never started is removed in its first
// frame, so a copy that failed to play never lingers. Pooled effects (coins, landings) must
// not carry them: they are switched off and shown again instead.
#include "engine/app.h"

class ParticleScript : public engine::ComponentOf<ParticleScript> {
 public:
  void onFrame() override;
};

class ParticleScript1 : public engine::ComponentOf<ParticleScript1> {
 public:
  void onFrame() override;
};
