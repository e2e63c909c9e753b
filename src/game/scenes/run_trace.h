#pragma once
// The run's part of the trace's frame line: {"run":{...}} while the run scene is active.
// Besides the run's flags and counters it tells how the runner looks:
//   "anim"   the name of the clip the character's armature plays ("Player_Fly_003"); absent
//            when the character has no armature
//   "trail"  the particle lifetime of the trail on show (character 1's first fire trail, the
//            other characters' trail): it jumps up when a power starts and shrinks back by a
//            step every frame of the power; absent when no trail is on show
// The camera's shake at the first game over is an event of its own: {"f":N,"ev":"shake"}.
#include "engine/anim/armature.h"
#include "engine/app.h"
#include "engine/render/particle_system.h"

class RunTrace : public engine::ComponentOf<RunTrace> {
 public:
  void onStart() override;
  // Tiles out of their pools (and the start platform while it lasts).
  static int activeTiles();

 private:
  void write(engine::JsonWriter& w) const;

  // Found once the scene's objects exist; they live with the scene.
  engine::Ref<engine::anim::Armature> armature_;
  engine::Ref<engine::ParticleSystem> trail_;
};
