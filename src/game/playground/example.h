#pragma once
// A jump on the space key: the first press sets a flag that nothing clears, so from then on the
// body jumps, lands and jumps again for as long as the scene runs.
#include <glm/glm.hpp>

#include "engine/app.h"
#include "engine/physics/rigidbody.h"

class EXAMPLE : public engine::ComponentOf<EXAMPLE> {
 public:
  float maxJumpHeight = 1.0F;  // above the start height, once started
  float groundHeight = 0.0F;
  glm::vec3 groundPos{0.0F};
  float jumpSpeed = 10.0F;
  float fallSpeed = 15.0F;
  bool inputJump = false;
  bool grounded = true;
  engine::Ref<engine::GameObject> Player;  // the object whose rigid body is pushed
  bool jumpButtonPressed = false;
  bool jumping = false;
  glm::vec3 jumpVector{0.0F, 5.0F, 0.0F};  // the impulse of one jump

  void onStart() override;
  void onFrame() override;

 private:
  engine::Routine Jump();
  // Up by translation to maxJumpHeight, then down to groundPos; nothing starts it.
  engine::Routine JumpByTranslation();
  bool Rising() const;
  bool Falling() const;

  engine::Ref<engine::Rigidbody> rb_;
};
