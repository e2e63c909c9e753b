#include "game/player/presentation.h"

#include <algorithm>

#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "game/content/characters.h"
#include "game/menus/character_selection.h"
#include "game/player/jump_script.h"
#include "game/player/power_ups.h"
#include "game/track/tile_components.h"

namespace {
engine::App& app() { return engine::App::current(); }
float lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0F, 1.0F); }
constexpr float kFlightHeight = 2.0F;
constexpr float kFlightEnd = 13.0F;  // movingtime grows by 3 a second: 13/3 s of flight
}  // namespace

void ChangePlayerScript::onCreate() {
  const int i = CharacterSelection::i;
  // The first child carries the trail of characters 2 to 5; character 1 has fire trails of its own.
  engine::GameObject* trail = gameObject().child(0);
  ps = trail ? trail->getComponent<engine::ParticleSystem>() : nullptr;
  if (engine::ParticleSystem* p = ps.get()) {
    if (i <= 0) {
      p->stop();
    } else {
      p->play();
      const std::size_t slot = static_cast<std::size_t>(i - 1);
      auto* r = trail->getComponent<engine::ParticleSystemRenderer>();
      if (r && slot < myMaterials.size() && myMaterials[slot]) r->setSharedMaterial(myMaterials[slot]);
    }
  }
  if (trail) trail->setActive(i != 0);
  isLanding = movingDownBool = isFlying = false;
  movingtime = 0.0F;
  idle_ = game::content::clipName(game::content::kIdleClip, i);
  takeOff_ = game::content::clipName(game::content::kTakeOffClip, i);
  fly_ = game::content::clipName(game::content::kFlyClip, i);
  land_ = game::content::clipName(game::content::kLandClip, i);
}

void ChangePlayerScript::onStart() { playAnimation(idle_, -1); }

void ChangePlayerScript::playAnimation(const std::string& name, int repeat) {
  if (engine::anim::Armature* a = dbAramatureData.get()) a->play(name, repeat);
}

bool ChangePlayerScript::animationCompleted() const {
  // No armature plays nothing, and nothing has nothing left to play.
  const engine::anim::Armature* a = dbAramatureData.get();
  return !a || a->isCompleted();
}

void ChangePlayerScript::onFrame() {
  JumpScript* js = JumpScript::Instance();
  if (!js) return;
  const float dt = app().time().deltaTime;
  if (js->wingPowerBool) movingtime += dt * 3.0F;
  // Looked up once and held: a search by name every frame would walk the whole scene.
  if (!player_ || !player_->activeInHierarchy()) player_ = app().find("Player");
  engine::GameObject* player = player_.get();
  if (js->wingPowerBool && player && player->transform().position().y != kFlightHeight) {
    const glm::vec3 own = transform().position();
    player->transform().setPosition({lerp(own.x, 0.0F, movingtime), lerp(0.0F, kFlightHeight, movingtime), own.z});
    if (!isFlying) playAnimation(takeOff_, 1);
    if (auto* rb = player->getComponent<engine::Rigidbody>()) rb->setIsKinematic(true);
    movingDownBool = false;
    isFlying = true;
  }
  if (isFlying && animationCompleted()) {
    playAnimation(fly_, -1);
    isFlying = false;
  }
  if (movingtime > kFlightEnd && !movingDownBool) {
    js->wingPowerBool = false;
    js->BlinkBool = true;
    DoubleTapTest::blinkInt = 0;
    DoubleTapTest::blinkTimer = 0.0F;
    playAnimation(land_, 1);
    if (player) {
      if (auto* rb = player->getComponent<engine::Rigidbody>()) rb->setIsKinematic(false);  // falls back under gravity
    }
    movingtime = 0.0F;
    movingDownBool = true;
    isLanding = true;
    // A take-off still playing when the flight ends would otherwise turn into the flight clip
    // once the landing completes, and the runner would fly on along the ground.
    isFlying = false;
  }
  if (isLanding && animationCompleted()) {
    playAnimation(idle_, -1);
    isLanding = false;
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
    Platform_Movement::pSpeed = kNormalTrackSpeed;
  }
}
