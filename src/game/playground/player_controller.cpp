/*
 * Runs the lane hop as a small state machine: one of left, center and right names the lane, and
 * isJumping blocks a new change until the body is grounded again. Each frame settles gravity
 * first, then lets touch steering start a hop, then moves the body. That order matters, because a
 * hop replaces the vertical velocity gravity has just set.
 */
#include "game/playground/player_controller.h"

#include <cmath>

#include "engine/game_object.h"

namespace {
constexpr float kLaneStep = 2.0F;  // the distance between two lanes
}

void PlayerController::onStart() {
  isGameOver = left = right = isJumping = false;
  score = 0;
  center = true;
  control = gameObject().getComponent<engine::CharacterController>();
}

void PlayerController::onFrame() {
  engine::CharacterController* body = control.get();
  if (!body) return;
  const float dt = engine::App::current().time().deltaTime;
  // Landing clears the sideways part of moveVector; in the air it is kept, and that carries the
  // hop across.
  if (body->isGrounded()) {
    // A small push down keeps the body pressed on the floor, so it stays grounded.
    verticalVelocity = -gravity * dt;
    moveVector = glm::vec3(0.0F);
    isJumping = false;
  } else {
    verticalVelocity -= gravity * dt;
  }
  // After game over only the steering stops; gravity and the move go on.
  if (!isGameOver) TouchSteering();
  // Set after the steering, so a hop's jumpForce already counts in this frame's move. At 60 frames
  // a second the speed starts at 6 and loses about 0.233 a frame, which brings the body back to
  // its start height after about 53 moves of 2 * 0.0189 = 0.0378 across, or 2 units.
  moveVector.y = verticalVelocity;
  // Per frame by design: the hop's length and height follow the frame rate.
  body->move(moveVector * moveSpeed);
}

void PlayerController::TouchSteering() {
  const engine::Input& in = engine::App::current().input();
  if (in.touchCount() == 0) return;
  const engine::Touch& touch = in.touch(0);
  // The swipe is judged at its release: from x 100 to x 140 is 40 pixels, more than 30, and hops
  // right. Exactly 30 does nothing.
  if (touch.phase == engine::TouchPhase::Began) {
    startPos = touch.position;
  } else if (touch.phase == engine::TouchPhase::Ended) {
    const float dx = touch.position.x - startPos.x;
    if (std::abs(dx) > minSwipeDistX) {
      if (dx > 0.0F) {
        ChangeRight();
      } else {
        ChangeLeft();
      }
    }
    // A vertical swipe beyond minSwipeDistY steers nothing: this runner does not jump on its own.
  }
}

void PlayerController::MouseSwipe() {
  const engine::Input& in = engine::App::current().input();
  for (const engine::PointerEdge& e : in.pointerEdges()) {
    if (e.device != engine::PointerEdge::Device::Mouse || e.id != 0) continue;
    if (e.pressed) {
      firstPressPos = e.position;
      continue;
    }
    secondPressPos = e.position;
    const glm::vec2 d = secondPressPos - firstPressPos;
    const float length = glm::length(d);
    // A release where the press began has no direction.
    currentSwipe = length > 1e-5F ? d / length : glm::vec2(0.0F);
    // For a unit vector this means within 30 degrees of the horizontal.
    const bool level = currentSwipe.y > -0.5F && currentSwipe.y < 0.5F;
    if (currentSwipe.x < 0.0F && level) {
      if (right) {
        right = false;
        center = true;
        isJumping = true;
      } else if (center) {
        center = false;
        left = true;
        isJumping = true;
      }
      moveVector = glm::vec3(-kLaneStep, 0.0F, 0.0F);
      verticalVelocity = jumpForce;
    } else if (currentSwipe.x > 0.0F && level) {
      if (left) {
        left = false;
        center = true;
        isJumping = true;
      } else if (center) {
        center = false;
        right = true;
        isJumping = true;
      }
      moveVector = glm::vec3(kLaneStep, 0.0F, 0.0F);
      verticalVelocity = jumpForce;
    }
  }
}

void PlayerController::KeyboardSteering() {
  const engine::CharacterController* body = control.get();
  if (!body || !body->isGrounded()) return;
  const engine::Input& in = engine::App::current().input();
  // If both arrows go down in one frame, the left change sets isJumping and the right one is then
  // refused.
  if (in.keyDown(engine::Key::Left)) ChangeLeft();
  if (in.keyDown(engine::Key::Right)) ChangeRight();
}

// The lane flags change when the hop starts, not when it lands, so they name the lane the runner
// is heading for.
void PlayerController::ChangeRight() {
  if (isJumping) return;
  if (center) {
    center = false;
    right = true;
  } else if (left) {
    left = false;
    center = true;
  } else {
    return;  // already in the right lane
  }
  StartChange(kLaneStep);
}

void PlayerController::ChangeLeft() {
  if (isJumping) return;
  if (center) {
    center = false;
    left = true;
  } else if (right) {
    right = false;
    center = true;
  } else {
    return;  // already in the left lane
  }
  StartChange(-kLaneStep);
}

void PlayerController::StartChange(float x) {
  isJumping = true;
  moveVector = glm::vec3(x, 0.0F, 0.0F);
  verticalVelocity = jumpForce;
}

void PlayerController::onTriggerEnter(engine::Component& other) {
  engine::GameObject& pickUp = other.gameObject();
  if (pickUp.tag() != "PickUp") return;
  ++score;
  // Switching the object off keeps one pick-up from counting again while the runner is still
  // inside it.
  pickUp.setActive(false);
}
