#pragma once
// A three-lane runner on a character-controller body: a horizontal swipe of touch 0 hops it into
// the next lane with a small jump, gravity brings it down, and pick-ups it runs into count as
// its score. It stands apart from the run's controller and shares nothing with the run.
#include <glm/glm.hpp>

#include "engine/app.h"
#include "engine/physics/character_controller.h"
#include "engine/scene_lookup.h"

class PlayerController : public engine::ComponentOf<PlayerController> {
 public:
  static PlayerController* Instance() { return instance.get(); }

  glm::vec2 firstPressPos{0.0F};
  glm::vec2 secondPressPos{0.0F};
  glm::vec2 currentSwipe{0.0F};
  engine::Ref<engine::CharacterController> control;  // the own body, taken at start
  float verticalVelocity = 0.0F;
  float gravity = 14.0F;
  float jumpForce = 6.0F;
  // Scales every move; moves are per frame, not per second. At 60 frames a second this hop
  // lands one lane (2 units) across.
  float moveSpeed = 0.0189F;
  int score = 0;
  bool isGameOver = false;
  bool left = false;
  bool center = true;
  bool right = false;
  bool isJumping = false;
  float minSwipeDistX = 30.0F;  // pixels
  float minSwipeDistY = 30.0F;  // pixels; measured by nothing that acts
  glm::vec2 startPos{0.0F};
  glm::vec3 moveVector{0.0F};
  // Declared for the scene and read by no code.
  engine::Ref<engine::GameObject> ps, Player, resetBtn;
  float offsetY = 40.0F;
  float sizeX = 100.0F;
  float sizeY = 40.0F;

  void onCreate() override { instance.forgetMiss(); }
  void onStart() override;
  void onFrame() override;
  void onTriggerEnter(engine::Component& other) override;

  // Mouse button 0 as a swipe: a mostly level drag hops a lane. Not called by the frame step.
  void MouseSwipe();

 private:
  static inline engine::SceneLookup<PlayerController> instance;
  ENGINE_CLASS_WIDE(PlayerController, instance);

  void TouchSteering();
  // The arrow keys as lane changes while grounded; kept, though the frame step never calls it.
  void KeyboardSteering();
  void ChangeRight();
  void ChangeLeft();
  void StartChange(float x);
};
