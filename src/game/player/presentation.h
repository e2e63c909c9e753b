#pragma once
// How the character's run looks and the two rules of it the run depends on: the character's
// animation and the wing flight's movement (ChangePlayerScript, on the character's visual) and
// the speed lines, which also hold the track speed (StopFrontSpeedParticle).
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/armature.h"
#include "engine/app.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"

// Plays the chosen character's clips as the run goes: the run cycle at start, the take-off when
// a wing flight starts (again if it ends before the flight height is reached), the flight once
// the take-off has played, the landing 13/3 s into the flight, and the run cycle once the
// landing has played. It also lifts the runner into the flight and drops it back.
class ChangePlayerScript : public engine::ComponentOf<ChangePlayerScript> {
 public:
  engine::Ref<engine::anim::Armature> dbAramatureData;
  // The trail's material for characters 2 to 5 (entry i - 1).
  std::vector<std::shared_ptr<engine::Material>> myMaterials = std::vector<std::shared_ptr<engine::Material>>(4);

  void onCreate() override;
  void onStart() override;
  void onFrame() override;

  bool flying() const { return isFlying; }
  bool landing() const { return isLanding; }
  float flightProgress() const { return movingtime; }

 private:
  void playAnimation(const std::string& name, int repeat);
  bool animationCompleted() const;

  engine::Ref<engine::ParticleSystem> ps;
  float movingtime = 0.0F;
  bool movingDownBool = false;
  bool isFlying = false;
  bool isLanding = false;
  engine::Ref<engine::GameObject> player_;
  // The chosen character's four clip names, made once.
  std::string idle_, takeOff_, fly_, land_;
};

class StopFrontSpeedParticle : public engine::ComponentOf<StopFrontSpeedParticle> {
 public:
  void onFrame() override;
};
