#pragma once
#include <vector>
// The player controller of the run scene, on the character "Player". It owns the lane state,
// jumps, hops, landing, the fall test and the fall that follows, the pick-ups, and carries most
// of the run's shared flags, which the track, the cubes, the power-ups and the popups read and
// write. Jumps and hops are impulses on the body: it flies and lands under gravity.
#include <cstdint>
#include <glm/glm.hpp>
#include <string>

#include "engine/app.h"
#include "engine/render/material.h"
#include "engine/scene_lookup.h"
#include "game/track/tile_anatomy.h"

namespace engine {
class Rigidbody;
}

// The wing pick-up's object name, which the pick-up code knows it by.
inline constexpr const char* kWingIconName = "Wing-Icon";

class JumpScript : public engine::ComponentOf<JumpScript> {
 public:
  // ---- scene values ----
  engine::Ref<engine::GameObject> BoxName;        // label: name of the last object touched
  float moveSpeed = 0.0F;                         // sideways impulse of a lane hop
  engine::Ref<engine::GameObject> ps1, ps2;       // coin effect templates (yellow, blue)
  engine::Ref<engine::GameObject> floorParticle;  // landing effect template
  float jumpSpeed = 0.0F;                         // upward impulse of a hop; a jump adds kJumpExtraSpeed
  // Test-only: the run cannot end (soak runs). A fall is caught back onto the lane instead.
  bool cannotDie = false;
  // Seconds before a landing within which a jump or hop swiped in the air is kept and made at
  // the landing; earlier ones are refused. 0 refuses every move in the air.
  float moveBuffer = 0.15F;

  // ---- rules of the runner, for whoever models it ----
  // A jump's upward impulse is jumpSpeed plus this.
  static constexpr float kJumpExtraSpeed = 15.0F;
  // Below this height with nothing underneath, the run ends in a fall.
  static constexpr float kFallHeight = 0.7F;
  // From its landing on, the body closes this share of its distance to its lane's x every physics
  // step and is put on it once this near: a hop's landing 0.3 off is on its lane two steps later.
  static constexpr float kSettleRate = 0.75F;
  static constexpr float kSettleSnap = 0.02F;

  // ---- run flags ----
  int coin = 0;
  bool isGameOver = false;
  bool left = false, center = true, right = false;
  bool isJumping = false;
  engine::Rigidbody* rb = nullptr;
  bool doubleTapBool = false;
  bool PowerUpBool = false, ispowerUpBool = false, PowerBoostBool = false;
  bool isGroundedBool = false;
  bool wingPowerBool = false;
  bool BlinkBool = false;
  bool CubeBlastBool = false;

  // The controller of the run scene; looks it up when none is known or it was destroyed.
  // It never registers itself.
  static JumpScript* Instance() { return instance.get(); }

  // "#RRGGBB" from a colour, alpha ignored.
  static std::string ToRGBHex(engine::Color c);

  void rePositionPlayer();
  // The on-screen boost button: the same request as a down swipe, under the input mapping's
  // rules (nothing while paused, over, boosting or flying).
  void boostButton();
  // The input mapping: one detector answer per frame to one of the four actions.
  void Swipe();
  void MouseSwipe();

  void onCreate() override { instance.forgetMiss(); }
  void onStart() override;
  void onFrame() override;
  void onPhysicsStep() override;
  void onContactEnter(const engine::Collision& c) override;
  void onContactStay(const engine::Collision& c) override;
  void onTriggerEnter(engine::Component& other) override;

  bool armed() const { return startJumpBool; }
  bool falling() const { return fallDown; }
  // The gates of the input mapping, for whoever steers through it: the frame reads input only
  // while no popup holds the run; swipes count only while the run is on and no power flies the
  // runner (a blink does not block them); a down swipe starts the boost only with the meter
  // full and no power, blink or boost request under way.
  static bool readsInput();
  bool takesSwipes() const { return !(isGameOver || wingPowerBool || doubleTapBool); }
  bool acceptsBoost() const { return !wingPowerBool && !BlinkBool && !PowerBoostBool && ispowerUpBool; }
  // The lane the flags name: 0 left, 1 centre, 2 right.
  int lane() const { return left ? game::kLeftLane : (right ? game::kRightLane : game::kCentreLane); }

 private:
  void Jump();
  void LeftJump();
  void RightJump();
  void SwipeDown();
  bool IsGrounded();
  static std::uint8_t ToByte(float f);
  void traceAction(const char* name, bool accepted) const;
  void endRunByFall();
  void spawnEffect(engine::GameObject* tmpl);

  // Copies of the effect templates, shown again once their particles are gone instead of a
  // fresh clone per coin or landing. Belongs to this runner: a copy of the component starts
  // with none of its own.
  struct EffectPool {
    struct Copy {
      engine::Ref<engine::GameObject> tmpl;
      engine::Ref<engine::GameObject> object;
    };
    EffectPool() { copies.reserve(16); }
    EffectPool(const EffectPool&) : EffectPool() {}
    EffectPool& operator=(const EffectPool&) { return *this; }
    std::vector<Copy> copies;
  };
  EffectPool effects_;
  // A contact that ends a jump: the floor, met from above while falling or resting on it.
  static bool isLanding(const engine::Collision& c);
  void landOn(const engine::Collision& c);
  void land();
  void settleOnLane();
  void easeOntoLane();
  enum class BufferedMove : std::uint8_t { None, Jump, Left, Right };
  void bufferMove(BufferedMove m);

  bool fallDown = false;
  bool startJumpBool = false;
  BufferedMove bufferedMove_ = BufferedMove::None;
  double bufferedAt_ = 0.0;      // game time of that swipe
  bool actingBuffered_ = false;  // the action running is one kept from the air
  double movedAt_ = -1.0;        // game time of the physics step in which a kept move was made
  static inline engine::SceneLookup<JumpScript> instance;
  ENGINE_CLASS_WIDE(JumpScript, instance);
};
