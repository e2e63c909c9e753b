/*
 * Carries the character through a wing flight and matches the speed particles and track speed to
 * the current power. ChangePlayerScript times the flight while wingPowerBool is set, lifts the
 * body, then drops it and asks for a blink. StopFrontSpeedParticle reads the same flags each frame
 * to choose the speed.
 */
#include "game/player/presentation.h"

#include <algorithm>

#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "game/player/jump_script.h"
#include "game/player/power_ups.h"
#include "game/track/tile_components.h"

namespace {
engine::App& app() { return engine::App::current(); }
// Clamped because movingtime runs on to 13, while the climb is complete at 1, a third of a second
// in.
float lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0F, 1.0F); }
constexpr float kFlightHeight = 2.0F;
constexpr float kFlightEnd = 13.0F;  // movingtime grows by 3 a second: 13/3 s of flight
}  // namespace

void ChangePlayerScript::onCreate() {
  isLanding = movingDownBool = isFlying = false;
  movingtime = 0.0F;
}

void ChangePlayerScript::onFrame() {
  JumpScript* js = JumpScript::Instance();
  if (!js) return;
  const float dt = app().time().deltaTime;
  if (js->wingPowerBool) movingtime += dt * 3.0F;
  // Looked up once and held: a search by name every frame would walk the whole scene.
  if (!player_ || !player_->activeInHierarchy()) player_ = app().find("Player");
  engine::GameObject* player = player_.get();
  // At movingtime 0.5 the height is 1; from 1 on it is exactly 2, so this block stops running.
  // Kinematic keeps gravity from pulling the body down meanwhile.
  if (js->wingPowerBool && player && player->transform().position().y != kFlightHeight) {
    const glm::vec3 own = transform().position();
    player->transform().setPosition({lerp(own.x, 0.0F, movingtime), lerp(0.0F, kFlightHeight, movingtime), own.z});
    if (auto* rb = player->getComponent<engine::Rigidbody>()) rb->setIsKinematic(true);
    // Re-arms the ending below, which the previous flight left blocked.
    movingDownBool = false;
    isFlying = true;
  }
  if (movingtime > kFlightEnd && !movingDownBool) {
    js->wingPowerBool = false;
    js->BlinkBool = true;
    DoubleTapTest::blinkInt = 0;
    DoubleTapTest::blinkTimer = 0.0F;
    if (player) {
      if (auto* rb = player->getComponent<engine::Rigidbody>()) rb->setIsKinematic(false);  // falls back under gravity
    }
    // Back to zero so that the next flight climbs from the ground again.
    movingtime = 0.0F;
    movingDownBool = true;
    isLanding = true;
    isFlying = false;
  }
}

void StopFrontSpeedParticle::onFrame() {
  const JumpScript* js = JumpScript::Instance();
  auto* particles = gameObject().getComponent<engine::ParticleSystem>();
  auto* lines = gameObject().getComponent<engine::ParticleSystemRenderer>();
  if (particles) {
    if (js && js->isGameOver) {
      particles->stop();
    } else if (!particles->isPlaying()) {
      // Started only when not playing, which also resumes the particles once a finished run is on
      // again.
      particles->play();
    }
  }
  const bool wing = js && js->wingPowerBool;
  const bool boost = js && js->doubleTapBool;
  if (wing || boost) {
    if (lines) lines->velocityScale = 1.0F;
    if (wing) Platform_Movement::pSpeed = kPowerTrackSpeed;  // during a boost the driver owns the speed
  } else {
    if (lines) lines->velocityScale = 0.2F;
    // Written every frame without a power, so a raised speed lasts only while its flag is set;
    // PowerBoost sets both together.
    Platform_Movement::pSpeed = kNormalTrackSpeed;
  }
}
