#pragma once
// The player controller of the run scene, on the character "Player". It owns the lane state,
// jumps, hops, landing and the fall test, and carries most of the run's shared flags, which the
// track, the cubes, the power-ups and the popups read and write.
#include <cstdint>

#include "engine/app.h"
#include "engine/scene_lookup.h"

namespace engine {
class Rigidbody;
}

class JumpScript : public engine::ComponentOf<JumpScript> {
 public:
  // ---- editor values ----
  float moveSpeed = 0.0F;   // sideways impulse of a lane hop
  float jumpSpeed = 0.0F;   // upward impulse of a lane hop; a straight jump adds 15
  engine::Ref<engine::GameObject> BoxName;        // label: name of the last object touched
  engine::Ref<engine::GameObject> ps1, ps2;       // coin effect templates (yellow, blue)
  engine::Ref<engine::GameObject> floorParticle;  // landing effect template

  // ---- run flags (read and written across the run scene) ----
  int coin = 0;
  bool isGameOver = false;
  bool left = false, center = true, right = false;
  bool isJumping = false;
  bool doubleTapBool = false;
  bool PowerUpBool = false, ispowerUpBool = false, PowerBoostBool = false;
  bool isGroundedBool = false;
  bool wingPowerBool = false;
  bool BlinkBool = false;
  bool CubeBlastBool = false;
  engine::Rigidbody* rb = nullptr;

  // The registered controller; looks the scene up when none is registered or it was destroyed.
  static JumpScript* Instance() { return instance.get(); }
  static void resetStatics() { instance.reset(); }
  void onCreate() override { instance.forgetMiss(); }

 private:
  bool fallDown = false;
  bool startJumpBool = false;
  static inline engine::SceneLookup<JumpScript> instance;
};
