#include "game/playground/example.h"

#include <algorithm>

#include "engine/game_object.h"

void EXAMPLE::onStart() {
  jumpButtonPressed = jumping = false;
  if (engine::GameObject* body = Player.get()) rb_ = body->getComponent<engine::Rigidbody>();
  groundPos = transform().position();
  groundHeight = groundPos.y;
  maxJumpHeight += groundHeight;
}

void EXAMPLE::onFrame() {
  if (engine::App::current().input().keyDown(engine::Key::Space)) jumpButtonPressed = true;
  if (jumpButtonPressed && !jumping) {
    jumping = true;
    startRoutine(Jump());
  }
}

bool EXAMPLE::Rising() const {
  const engine::Rigidbody* rb = rb_.get();
  return rb && rb->velocity().y > 0.0F;
}

bool EXAMPLE::Falling() const {
  const engine::Rigidbody* rb = rb_.get();
  return rb && rb->velocity().y < 0.0F;
}

engine::Routine EXAMPLE::Jump() {
  // Each jump starts from rest; the impulse comes after the stop (our impulses act at once, so
  // the other order would cancel the jump it starts).
  if (engine::Rigidbody* rb = rb_.get()) {
    rb->setVelocity(glm::vec3(0.0F));
    rb->addForce(jumpVector, engine::ForceMode::Impulse);
  }
  do {
    co_await engine::NextFrame{};
  } while (jumpButtonPressed && Rising());
  if (Rising()) {
    if (engine::Rigidbody* rb = rb_.get()) rb->setVelocity({rb->velocity().x, 0.0F, 0.0F});
  }
  // The next jump waits for the landing: started at the top of this one, every jump would add
  // its height to the last and the body would climb without end.
  while (Falling()) co_await engine::NextFrame{};
  jumping = false;
}

engine::Routine EXAMPLE::JumpByTranslation() {
  engine::App& app = engine::App::current();
  while (transform().position().y < maxJumpHeight) {
    transform().translate({0.0F, jumpSpeed * app.time().deltaTime, 0.0F});
    co_await engine::NextFrame{};
  }
  while (transform().position().y > groundPos.y) {
    const float down = std::min(fallSpeed * app.time().deltaTime, transform().position().y - groundPos.y);
    transform().translate({0.0F, -down, 0.0F});
    co_await engine::NextFrame{};
  }
}
