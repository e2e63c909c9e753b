#pragma once
// How the character's run looks and the two rules of it the run depends on: the wing flight's
// movement (ChangePlayerScript, on the character's visual) and the speed lines, which also hold
// the track speed (StopFrontSpeedParticle). The skeletal animations and trails come with the
// character art.
#include "engine/app.h"

class ChangePlayerScript : public engine::ComponentOf<ChangePlayerScript> {
 public:
  void onCreate() override;
  void onFrame() override;

  bool flying() const { return isFlying; }
  bool landing() const { return isLanding; }
  float flightProgress() const { return movingtime; }

 private:
  bool isLanding = false;
  bool movingDownBool = false;
  bool isFlying = false;
  float movingtime = 0.0F;
  engine::Ref<engine::GameObject> player_;
};

class StopFrontSpeedParticle : public engine::ComponentOf<StopFrontSpeedParticle> {
 public:
  void onFrame() override;
};
