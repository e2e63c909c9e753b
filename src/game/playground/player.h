#pragma once
// A rolling ball pushed sideways, with a hop, by the arrow keys, but only while it rests on the
// ground at its rest height; its level speed is held under MaxSpeed every physics step.
#include "engine/app.h"
#include "engine/physics/rigidbody.h"

class Player : public engine::ComponentOf<Player> {
 public:
  // The height of the ball's centre resting on its floor; the scene lays the floor for it.
  static constexpr float kRestHeight = 0.6435662F;
  // How close to kRestHeight counts as resting there: a simulated rest height wanders by a few
  // float steps from landing to landing, so an exact comparison would refuse most pushes.
  static constexpr float kRestTolerance = 1e-4F;
  // The physics layer "Collision": the only one the ground test sees.
  static constexpr int kCollisionLayer = 14;

  float Acceleration = 50.0F;  // read by nothing
  float MaxSpeed = 20.0F;
  float JumpStrength = 500.0F;
  bool _onGround = false;

  void onStart() override;
  void onFrame() override;
  void onPhysicsStep() override;

 private:
  bool GroundTest() const;
  bool RestsAtHeight() const;
  void PushRight();
  void PushLeft();
  // A gentler push to the right; nothing calls it.
  void PushSoftRight();

  engine::Ref<engine::Rigidbody> rb_;
};
