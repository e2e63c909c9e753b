#pragma once
// The power meter and its button, the boost and blink driver, the blink after a wing flight,
// the pick-up pull and the wing icon's spin.
#include <vector>

#include "engine/app.h"
#include "engine/render/material.h"

// On the run screen: each blue coin grows the meter's mask in 34 frame steps of 2.88; when it
// passes 550 the button shows and pulses, and a down swipe may start the boost.
class PowerUpScript : public engine::ComponentOf<PowerUpScript> {
 public:
  engine::Ref<engine::GameObject> PowerUpButton;
  void onStart() override;
  void onFrame() override;

  float powerIncr() const { return PowerIncr; }

 private:
  void updateColor();
  float PowerIncr = 0.0F;
  engine::Color colorA{1.0F, 1.0F, 1.0F, 0.0F};
  engine::Color colorB{1.0F, 1.0F, 1.0F, 1.0F};
};

// In the run scene, per physics step: runs the boost down from 200 by 0.9 a step, and blinks the
// character's body after a power or a revival.
class DoubleTapTest : public engine::ComponentOf<DoubleTapTest> {
 public:
  // The blink: cycles of two waits of kBlinkHalfCycle (body hidden, then shown), each cycle
  // adding one frame's duration to blinkTimer, until the timer passes kBlinkBudget.
  static constexpr float kBlinkHalfCycle = 0.05F;
  static constexpr float kBlinkCycle = 2.0F * kBlinkHalfCycle;
  static constexpr float kBlinkBudget = 0.6F;
  // The boost's pace falls by this much every physics step.
  static constexpr float kBoostRunDown = 0.9F;

  engine::Ref<engine::GameObject> PowerUpVFX;
  static inline float blinkTimer = 0.0F;
  static inline int blinkInt = 0;
  ENGINE_CLASS_WIDE(DoubleTapTest, blinkTimer, blinkInt);

  void onPhysicsStep() override;
  void PowerBoost();

 private:
  engine::Routine Blink();
};

// No blink during a wing flight; the blink starts when the flight ends.
class PowerUpBlinkScript : public engine::ComponentOf<PowerUpBlinkScript> {
 public:
  void onFrame() override;

 private:
  bool WingpowerBlinkBool = false;
};

// Pulls the first coin within 40 units towards the character, 202 units a second.
class coinLerpWingPowerUpScript : public engine::ComponentOf<coinLerpWingPowerUpScript> {
 public:
  static inline float Coinspeed = 10.1F;
  static inline float movingtime = 0.0F;
  ENGINE_CLASS_WIDE(coinLerpWingPowerUpScript, Coinspeed, movingtime);
  void onStart() override { Coinspeed = 10.1F; }
  void onFrame() override;

 private:
  std::vector<engine::GameObject*> pickUps_;  // reused every frame
};

// Spins its object about the world's vertical axis.
class WingIconAnimScript : public engine::ComponentOf<WingIconAnimScript> {
 public:
  void onFrame() override;

 private:
  float turnSpeed = 5.0F;
};
