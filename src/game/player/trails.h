#pragma once
// The character's trails: character 1 streams two fire trails, characters 2 to 5 one trail in
// their own colour. A trail flares up (its particles live longer) when a boost or a wing flight
// starts and shrinks back a little every frame while the power lasts.
//
// Each class keeps one class-wide flag: its flare for the current power has started. Clearing
// it (when a boost or a wing flight starts) arms the next flare.
#include "engine/app.h"
#include "engine/class_wide.h"
#include "engine/render/particle_system.h"

// How one kind of trail flares: the particles' lifetime in normal running, at the flare's start,
// and how much of it each frame of a power takes off until the normal lifetime is back. The
// shrink is per frame, as the game counts its other power timers.
struct TrailFlare {
  float baseLifetime;
  float flareLifetime;
  float shrinkPerFrame;
};

// The rules the three trails share. A trail's particles are those of its own object.
template <class Self>
class CharacterTrail : public engine::ComponentOf<Self> {
 public:
  void onStart() override {
    Self::partStartLifeBool = false;
    if (engine::ParticleSystem* ps = particles()) ps->startLifetime = Self::kFlare.baseLifetime;
    Self::placeForCharacter(this->gameObject());
  }
  void onFrame() override;

  engine::ParticleSystem* particles() const {
    return this->gameObject().template getComponent<engine::ParticleSystem>();
  }
};

// Character 1's fire trails (two, one per class).
class PlayerFireParticleScript : public CharacterTrail<PlayerFireParticleScript> {
 public:
  static inline bool partStartLifeBool = false;
  ENGINE_CLASS_WIDE(PlayerFireParticleScript, partStartLifeBool);
  static constexpr TrailFlare kFlare{0.14F, 0.4F, 0.0015F};
  static bool shownFor(int character) { return character == 0; }
  static void placeForCharacter(engine::GameObject& o);
  static void hide(engine::ParticleSystem& ps) { ps.stop(); }
};
class PlayerFireParticleScript2 : public CharacterTrail<PlayerFireParticleScript2> {
 public:
  static inline bool partStartLifeBool = false;
  ENGINE_CLASS_WIDE(PlayerFireParticleScript2, partStartLifeBool);
  static constexpr TrailFlare kFlare = PlayerFireParticleScript::kFlare;
  static bool shownFor(int character) { return character == 0; }
  static void placeForCharacter(engine::GameObject& o) { PlayerFireParticleScript::placeForCharacter(o); }
  static void hide(engine::ParticleSystem& ps) {
    if (ps.isPlaying()) ps.stop();
  }
};
// The trail of characters 2 to 5; ChangePlayerScript gives it the character's material and
// switches its object on or off.
class otherPlayerParticleScript : public CharacterTrail<otherPlayerParticleScript> {
 public:
  static inline bool partStartLifeBool = false;
  ENGINE_CLASS_WIDE(otherPlayerParticleScript, partStartLifeBool);
  static constexpr TrailFlare kFlare{0.2F, 0.5F, 0.0015F};
  static bool shownFor(int character) { return character > 0; }
  static void placeForCharacter(engine::GameObject& /*o*/) {}
  static void hide(engine::ParticleSystem& ps) { ps.stop(); }
};

inline void clearTrailFlares() {
  PlayerFireParticleScript::partStartLifeBool = false;
  PlayerFireParticleScript2::partStartLifeBool = false;
  otherPlayerParticleScript::partStartLifeBool = false;
}

// The particle system of the trail on show for the chosen character, among the active objects;
// null when there is none (no run scene, or a trail missing from it).
engine::ParticleSystem* shownTrail(engine::App& app);

extern template class CharacterTrail<PlayerFireParticleScript>;
extern template class CharacterTrail<PlayerFireParticleScript2>;
extern template class CharacterTrail<otherPlayerParticleScript>;
