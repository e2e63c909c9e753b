#pragma once
// The character's trails keep one class-wide flag each: their flare for the current power has
// started. Clearing it (when a boost or a wing flight starts) arms the next flare.
#include "engine/class_wide.h"

class PlayerFireParticleScript {
 public:
  static inline bool partStartLifeBool = false;
  ENGINE_CLASS_WIDE(PlayerFireParticleScript, partStartLifeBool);
};
class PlayerFireParticleScript2 {
 public:
  static inline bool partStartLifeBool = false;
  ENGINE_CLASS_WIDE(PlayerFireParticleScript2, partStartLifeBool);
};
class otherPlayerParticleScript {
 public:
  static inline bool partStartLifeBool = false;
  ENGINE_CLASS_WIDE(otherPlayerParticleScript, partStartLifeBool);
};

inline void clearTrailFlares() {
  PlayerFireParticleScript::partStartLifeBool = false;
  PlayerFireParticleScript2::partStartLifeBool = false;
  otherPlayerParticleScript::partStartLifeBool = false;
}
